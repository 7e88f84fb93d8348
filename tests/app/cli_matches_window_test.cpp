#include <filesystem>

#include "support/cli_run.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// The command line and the window on the same drive state, at the same fixed time, with the
// same working folder: the same file, by name, folder and every byte.
class CliMatchesWindowTest : public WindowTest {
 protected:
  CliMatchesWindowTest() {
    driveC.WriteFile("a.txt", "alpha");
    driveC.WriteFile("gone.txt", "gone");
    driveC.WriteFile("sub/b.txt", "beta");
    driveC.WriteFile("sub/deep/C.txt", "c");
    driveC.WriteFile("sub/deep/c.txt", "c");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  }

  // The bytes of a file the window wrote; the file is removed, with a snapshot's record, so
  // that the command line's file cannot be the window's and takes the same name.
  std::string TakeAway(const std::string& programPath) {
    std::string hostPath = *platform.HostPath(programPath);
    std::string bytes = ReadBytes(hostPath);
    std::filesystem::remove(hostPath);
    std::filesystem::remove(hostPath + ".record");
    return bytes;
  }
};

TEST_F(CliMatchesWindowTest, TheSnapshotIsTheWindows) {
  TDriftmark& w = Window();
  w.TakeSnapClick();
  std::string windowSnapshot = TakeAway(w.CurrentSnapshotPath);
  ASSERT_GT(windowSnapshot.size(), 100u);

  CliRun run = RunCli(platform, {"snapshot", "C:"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, *platform.HostPath(w.CurrentSnapshotPath) + "\n");
  EXPECT_EQ(ReadBytes(*platform.HostPath(w.CurrentSnapshotPath)), windowSnapshot);
}

TEST_F(CliMatchesWindowTest, TheReportIsTheWindows) {
  TDriftmark& w = Window();
  w.TakeSnapClick();
  std::filesystem::remove(driveC.Path() + "/gone.txt");
  std::filesystem::remove_all(driveC.Path() + "/sub/deep");
  driveC.WriteFile("a.txt", "alpha, longer");
  driveC.WriteFile("new/n.txt", "new");
  w.FindChangesClick();
  ASSERT_TRUE(dialogs->errors.empty());
  std::string windowReport = TakeAway(w.ReportFileName);
  ASSERT_GT(windowReport.size(), 500u);

  CliRun run = RunCli(platform, {"changes", "C:"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, *platform.HostPath(w.ReportFileName) + "\n");
  EXPECT_EQ(ReadBytes(*platform.HostPath(w.ReportFileName)), windowReport);
}

}  // namespace
}  // namespace driftmark::testing
