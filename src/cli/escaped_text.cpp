/*
 * Copies a text byte by byte, putting the replacement in where a byte has an escape; replacements
 * are not scanned again.
 */
#include "cli/escaped_text.h"

namespace driftmark {

std::string EscapedText(std::string_view text, std::initializer_list<Escape> escapes) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const Escape* found = nullptr;
    for (const Escape& escape : escapes)
      if (escape.first == c) found = &escape;
    if (found)
      escaped.append(found->second);
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace driftmark
