#include "cli/terminal_text.h"

#include <vector>

namespace driftmark {
namespace {

// The length of a UTF-8 sequence of more than one byte, by its first byte; 0 for a byte that
// starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the UTF-8 sequence that starts at text[at] when it is whole and encodes a
// printable character; 0 otherwise.
std::size_t PrintableLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = SequenceLength(lead);
  if (length == 0 || at + length > text.size()) return 0;
  char32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  bool c1Control = code >= 0x80 && code < 0xA0;
  if (overlong || surrogate || c1Control || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = PrintableLength(text, at);
    if (length == 0) {
      safe += '?';
      ++at;
    } else {
      safe.append(text.substr(at, length));
      at += length;
    }
  }
  return safe;
}

std::string FittedFromEnd(std::string_view text, std::size_t columns) {
  // Where each character starts: a terminal-safe text holds whole UTF-8 sequences only.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) starts.push_back(at);
  if (starts.size() <= columns) return std::string(text);
  if (columns <= 3) return std::string(columns, '.');
  return "..." + std::string(text.substr(starts[starts.size() - (columns - 3)]));
}

}  // namespace driftmark
