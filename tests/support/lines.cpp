/*
 * Joins lines into one text for gtest to print; an empty list returns early, because front() needs
 * an element.
 */
#include "support/lines.h"

#include <gtest/gtest.h>

namespace driftmark::testing {

void PrintTo(const Lines& lines, std::ostream* out) {
  if (lines.empty()) {
    *out << "(no lines)";
    return;
  }
  std::string text = lines.front();
  for (auto line = lines.begin() + 1; line != lines.end(); ++line) text += "\n" + *line;
  *out << ::testing::PrintToString(text);
}

}  // namespace driftmark::testing
