/*
 * Runs the command line inside the test process, with string streams standing in for the console,
 * and hands back its status and both outputs.
 */
#include "support/cli_run.h"

#include <sstream>

#include "cli/command_line.h"

namespace driftmark::testing {

std::vector<std::string> CliRun::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream text(out);
  // A line end at the very end adds no empty line: "a\n\nb\n" gives "a", "", "b".
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

CliRun RunCli(Platform& platform, const std::vector<std::string>& arguments, const std::atomic<bool>* cancelRequested) {
  std::vector<const char*> argv{"driftmark-cli"};
  // The pointers borrow from `arguments`, which outlives the call below.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  std::atomic<bool> never{false};
  CliRun run;
  run.status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), platform, console,
                              cancelRequested ? *cancelRequested : never);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace driftmark::testing
