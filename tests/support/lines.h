#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace driftmark::testing {

// The lines of a text file, a report's or a snapshot's, without their line ends. Two that
// differ fail an EXPECT_EQ with a diff of their lines: they print as one text, a line each,
// which gtest diffs line by line, instead of two lists of hundreds of characters on one line.
struct Lines : std::vector<std::string> {
  using std::vector<std::string>::vector;
  Lines() = default;
  Lines(std::vector<std::string> lines) : std::vector<std::string>(std::move(lines)) {}
};

// The lines joined by line feeds, in gtest's form of a text, so that an equality failure ends
// "With diff:" and the lines that differ; no lines at all print as "(no lines)", apart from
// one empty line ("").
void PrintTo(const Lines& lines, std::ostream* out);

}  // namespace driftmark::testing
