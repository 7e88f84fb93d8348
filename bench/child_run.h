#pragma once

#include <map>
#include <string>
#include <vector>

namespace driftmark::bench {

// What one child process cost, from wait4's figures for that child alone.
struct ChildRun {
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system
  double peakMiB = 0;     // the child's peak resident memory
  std::map<std::string, std::string> values;  // its "key value" output lines
};

// Runs a program (arguments[0] is its path) to its end. Its standard output goes to
// outputPath when given, else it is read as "key value" lines. Throws std::runtime_error
// when it cannot start or does not exit with status 0.
ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& outputPath = "");

}  // namespace driftmark::bench
