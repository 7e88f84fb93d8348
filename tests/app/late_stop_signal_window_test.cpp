// A stop signal that comes once Find Changes has walked and compared, while the report's New
// Files section is written, ends the pass as Stop does: the report is not kept, not opened,
// and the window closes. The window runs in a process of its own.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_window.h"
#include "scan/snapshot_walk.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark::testing {
namespace {

TEST(LateStopSignalWindow, InTheNewFilesSectionLeavesNoReportAndClosesTheWindow) {
  TempFolder drive;
  TempFolder work;
  for (int file = 0; file < 10; ++file) drive.WriteFile("file " + std::to_string(file) + ".txt", "x");
  TestPlatform platform;
  platform.AddDrive('C', drive.Path());
  platform.AddDrive('W', work.Path());
  RecordingHost host;
  TakeSnapshot(platform, host, "C:\\", "W:\\Snapshots\\");
  drive.WriteFile("new.txt", "new");

  // The walk looks the new file up first, the New Files section again for its entry.
  ChildWindow child(drive.Path(), work.Path(), "find", {"pause=2", "pause-path=C:\\new.txt"});
  ASSERT_TRUE(child.WaitForLine("paused")) << "the New Files section never looked the new file up";
  child.Signal(SIGTERM);
  int status = child.WaitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  const std::vector<std::string>& lines = child.Lines();
  EXPECT_FALSE(lines.empty() || lines.back() != "closed") << "the window did not close";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "status: Aborted scanning: C:\\"), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{});
}

}  // namespace
}  // namespace driftmark::testing
