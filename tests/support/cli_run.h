#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace driftmark::testing {

// One run of the command line in this process, over a test's platform.
struct CliRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error

  // The lines of standard output, without their line ends.
  std::vector<std::string> OutLines() const;
};

// Runs driftmark-cli with the given arguments (the program's name is put in front); standard
// error is no terminal. cancelRequested, when given, is the cancel request the scans ask.
CliRun RunCli(Platform& platform, const std::vector<std::string>& arguments,
              const std::atomic<bool>* cancelRequested = nullptr);

}  // namespace driftmark::testing
