#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace driftmark {

// A character and what a text format writes in its place.
using Escape = std::pair<char, std::string_view>;

// The text with each character that escapes name written as they say.
std::string EscapedText(std::string_view text, std::initializer_list<Escape> escapes);

}  // namespace driftmark
