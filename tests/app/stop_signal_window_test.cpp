// SIGTERM, SIGINT and SIGHUP close the window as a close request does: while idle at once, and
// during a scan once it has ended as cancelled, leaving no file of it, no report of a
// cancelled Find Changes either. The window runs in a process of its own.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_window.h"
#include "scan/snapshot_walk.h"
#include "support/case_names.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct SignalCase {
  const char* label;
  int number;
};

bool Printed(const ChildWindow& child, const std::string& line) {
  return std::find(child.Lines().begin(), child.Lines().end(), line) != child.Lines().end();
}

// The child's end as a close request ends the window: status 0, after "closed".
::testing::AssertionResult ClosedNormally(ChildWindow& child) {
  int status = child.WaitForExit();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "the window did not end normally: wait status " << status;
  if (child.Lines().empty() || child.Lines().back() != "closed")
    return ::testing::AssertionFailure() << "the window did not close";
  return ::testing::AssertionSuccess();
}

// Drive C: holds 10 folders of 10 files; the window's Snapshots and Reports lie in work.
class StopSignalWindowTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  StopSignalWindowTest() {
    for (int folder = 0; folder < 10; ++folder)
      for (int file = 0; file < 10; ++file)
        drive.WriteFile("folder " + std::to_string(folder) + "/file " + std::to_string(file) + ".txt", "x");
  }

  // Starts the action, and signals the window once the walk is in its 50th entry.
  void SignalDuring(ChildWindow& child) {
    ASSERT_TRUE(child.WaitForLine("paused")) << "the walk never reached its 50th entry";
    child.Signal(GetParam().number);
  }

  TempFolder drive;
  TempFolder work;
};

TEST_P(StopSignalWindowTest, WhileIdleClosesTheWindow) {
  ChildWindow child(drive.Path(), work.Path(), "idle");
  ASSERT_TRUE(child.WaitForLine("ready"));
  child.Signal(GetParam().number);
  EXPECT_TRUE(ClosedNormally(child));
}

TEST_P(StopSignalWindowTest, DuringTakeSnapshotCancelsItLeavingNoFileAndClosesTheWindow) {
  ChildWindow child(drive.Path(), work.Path(), "snapshot", {"pause=50"});
  SignalDuring(child);
  EXPECT_TRUE(ClosedNormally(child));
  EXPECT_TRUE(Printed(child, "status: Aborted scanning: C:\\"));
  EXPECT_EQ(ListingOrder(work.Path() + "/Snapshots"), std::vector<std::string>{});
}

TEST_P(StopSignalWindowTest, DuringFindChangesCancelsItLeavingNoReportAndClosesTheWindow) {
  TestPlatform platform;
  platform.AddDrive('C', drive.Path());
  platform.AddDrive('W', work.Path());
  RecordingHost host;
  TakeSnapshot(platform, host, "C:\\", "W:\\Snapshots\\");
  ChildWindow child(drive.Path(), work.Path(), "find", {"pause=50"});
  SignalDuring(child);
  EXPECT_TRUE(ClosedNormally(child));
  EXPECT_TRUE(Printed(child, "status: Aborted scanning: C:\\"));
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalWindowTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         LabelName());

}  // namespace
}  // namespace driftmark::testing
