// A stop signal that comes once the walk and the comparison are done, while the report's New
// Files section is written, still stops the command: no scan is left to cancel, yet the
// report, whole or not, is never left behind under its name. Each case runs in a child
// process of its own (a death test), since a caught signal stays noted for the process.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "platform/stop_signals.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

// Ends the child: passed when no problem was found, else failed with the problem shown.
[[noreturn]] void ExitWith(const std::string& problem) {
  std::fputs(problem.c_str(), stderr);
  std::_Exit(problem.empty() ? 0 : 1);
}

struct LateSignalCase {
  const char* label;
  std::vector<std::string> arguments;  // after "changes C:"; "<work>" stands for D:'s folder
  // The user's file that the report would replace, in D:'s folder; "" for Reports.
  const char* output;
};

constexpr const char* kEarlier = "what the file held before";

class LateStopSignalTest : public CliTest, public ::testing::WithParamInterface<LateSignalCase> {
 protected:
  LateStopSignalTest() {
    scene.Put("kept.txt", "kept");
    snapshot = scene.TakeSnapshotOfC();
    scene.Put("new.txt", "new");
    if (*GetParam().output) scene.work.WriteFile(GetParam().output, kEarlier);
  }

  std::vector<std::string> Arguments() {
    std::vector<std::string> arguments{"changes", "C:"};
    for (std::string argument : GetParam().arguments) {
      if (argument.starts_with("<work>")) argument = scene.work.Path() + argument.substr(6);
      arguments.push_back(argument);
    }
    return arguments;
  }

  std::string snapshot;
};

// The walk looks the new file up first; the New Files section looks it up again to write its
// entry, and that is where the signal comes. A file of the user's that the report was to
// replace keeps what it held.
TEST_P(LateStopSignalTest, LeavesNoReport) {
  auto check = [this]() -> std::string {
    if (!CatchStopSignals()) return "the signals could not be caught";
    int lookups = 0;
    scene.platform.beforeLookup = [&lookups](const std::string& path) {
      if (path == "C:\\new.txt" && ++lookups == 2) raise(SIGTERM);
    };
    CliRun run = Cli(Arguments());
    if (lookups < 2) return "the New Files section did not look the new file up again: " + run.err;
    if (run.status != 2) return "exit status " + std::to_string(run.status) + ", not 2: " + run.err;
    if (run.err != "driftmark-cli: cancelled: no report written\n") return "standard error: " + run.err;
    if (!FilesIn("Reports").empty()) return "a report was left in Reports: " + FilesIn("Reports").front();
    std::string output = scene.work.Path() + "/" + GetParam().output;
    if (*GetParam().output && ReadBytes(output) != kEarlier) return output + " holds: " + ReadBytes(output);
    return "";
  };
  EXPECT_EXIT(ExitWith(check()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LateStopSignalTest,
    ::testing::Values(LateSignalCase{"into Reports", {}, ""},
                      LateSignalCase{"into a file", {"-o", "<work>/mine.txt"}, "mine.txt"},
                      LateSignalCase{"events into a file", {"--format", "ndjson", "-o", "<work>/events.ndjson"},
                                     "events.ndjson"}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
