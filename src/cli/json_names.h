#pragma once

#include <string>
#include <string_view>

namespace driftmark {

// JSON strings are UTF-8, and a file name is bytes. A name goes into JSON with every byte that
// is not part of a valid UTF-8 character written as the character U+F000 + that byte, so that
// a reader gets the bytes back by turning each character from U+F000 to U+F0FF into the byte
// of its low eight bits, and taking every other character as its UTF-8.
//
// A host name may itself hold characters of that range: each of their bytes is written so
// too. A drive-form path (kDrive) already writes a byte that would break its lines as such a
// character (and the first byte of a name's own one): those characters stand as they are, and
// only those (a name's own U+F0FF is written as three, never as the byte 0xFF's one). Either
// way the rule above gives back the host's bytes.
enum class NameForm { kHost, kDrive };

std::string JsonNameText(std::string_view bytes, NameForm form);

}  // namespace driftmark
