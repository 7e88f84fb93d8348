#pragma once

#include <ostream>

namespace driftmark {

// The name that starts every message of the command line.
inline constexpr const char* kProgramName = "driftmark-cli";

// Where the command line writes: standard output carries results only (a path, a JSON line,
// a report), standard error carries messages and the progress line.
struct Console {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;  // the progress line is drawn only on a terminal
  int columns = 80;            // the terminal's width
};

}  // namespace driftmark
