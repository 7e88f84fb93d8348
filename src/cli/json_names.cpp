#include "cli/json_names.h"

#include "platform/name_mapping.h"

namespace driftmark {
namespace {

constexpr char32_t kByteCharacters = 0xF000;

// The length of the valid UTF-8 character at the start of bytes (no overlong form, no
// surrogate, nothing past U+10FFFF), with its code point; 0 when there is none.
std::size_t CharacterAt(std::string_view bytes, char32_t& code) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || bytes.size() < length) return 0;
  code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  bool valid = code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid ? length : 0;
}

void AppendByteCharacter(std::string& text, unsigned char byte) {
  char32_t code = kByteCharacters + byte;
  text += static_cast<char>(0xE0 | (code >> 12));
  text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  text += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

std::string JsonNameText(std::string_view bytes, NameForm form) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t code = 0;
    std::size_t length = CharacterAt(bytes, code);
    bool ofByteRange = code >= kByteCharacters && code <= kByteCharacters + 0xFF;
    // Only the characters that the drive form wrote for a byte stand for it already; any
    // other of the range is the name's own, whose bytes are told one by one.
    bool writtenByDriveForm = ofByteRange && form == NameForm::kDrive &&
                              ProgramFormMaps(static_cast<unsigned char>(code - kByteCharacters));
    if (length > 0 && (!ofByteRange || writtenByDriveForm)) {
      text.append(bytes.substr(0, length));
    } else {
      // The character's bytes each alone: the next ones are then no valid start either.
      length = length > 0 ? length : 1;
      for (std::size_t i = 0; i < length; ++i) AppendByteCharacter(text, static_cast<unsigned char>(bytes[i]));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace driftmark
