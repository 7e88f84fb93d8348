#pragma once

#include <string>
#include <vector>

namespace driftmark::testing {

// What a program that a test ran left: its exit status (-1 when it could not run or was
// killed) and its standard output and error together.
struct ToolRun {
  int status = -1;
  std::string output;

  // The output's last line, or the status where there is none: why it failed, for a skip.
  std::string Said() const;
};

// Runs a system tool (looked up on PATH) with an argument vector, no shell between.
ToolRun RunTool(const std::vector<std::string>& arguments);

}  // namespace driftmark::testing
