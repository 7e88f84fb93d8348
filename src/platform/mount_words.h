#pragma once

#include <string>
#include <string_view>

namespace driftmark {

// A word of a one-line-per-record text file of the program's (the letter table, a snapshot's
// record) with blanks, tabs, line feeds and backslashes written as \040, \011, \012 and \134,
// as the kernel's mount table writes them; libmount does both directions.
std::string MountWordEscaped(const std::string& word);
std::string MountWordUnescaped(std::string_view word);

}  // namespace driftmark
