// A run of the command line removes what killed runs left unfinished in the folders it writes
// into, as the window does at its start: a timer's runs may be the only starts those folders
// see. Only the program's own hidden names go, and none that a running program still writes.
#include <algorithm>
#include <memory>

#include "cli_fixture.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

constexpr const char* kLeftover = ".driftmark-unfinished-4242-1";
constexpr const char* kUsersNotes = ".driftmark-unfinished-notes.txt";

// The runs are on a file system without unnamed files, where leftovers gather.
class UnfinishedFilesTest : public CliTest {
 protected:
  UnfinishedFilesTest() {
    scene.platform.hiddenNamesOnly = true;
    scene.Put("kept.txt", "kept");
  }

  // A folder of D: with a killed run's leftover, a user's file of a like name, and a report
  // that a running copy of the program is writing.
  void Seed(const std::string& folder) {
    scene.work.WriteFile(folder + "/" + kLeftover, "cut sh");
    scene.work.WriteFile(folder + "/" + kUsersNotes, "mine");
    running.push_back(scene.platform.CreateNewFile({.folder = "D:\\" + folder + "\\", .name = "running.txt"}));
    running.back()->Write("being written");
  }

  // The leftover is gone, the user's file is as it was, and the running copy names its file.
  void ExpectOnlyTheLeftoverGone(const std::string& folder) {
    SCOPED_TRACE(folder);
    std::vector<std::string> names = FilesIn(folder);
    EXPECT_EQ(std::count(names.begin(), names.end(), kLeftover), 0);
    EXPECT_EQ(ReadBytes(scene.work.Path() + "/" + folder + "/" + kUsersNotes), "mine");
  }

  void ExpectTheRunningCopiesFinish(const std::vector<std::string>& folders) {
    for (std::unique_ptr<NewFile>& file : running) file->Close();
    for (const std::string& folder : folders)
      EXPECT_EQ(ReadBytes(scene.work.Path() + "/" + folder + "/running.txt"), "being written") << folder;
  }

  std::vector<std::unique_ptr<NewFile>> running;
};

TEST_F(UnfinishedFilesTest, ARunClearsSnapshotsAndReports) {
  scene.work.MakeFolder("Snapshots");
  scene.work.MakeFolder("Reports");
  Seed("Snapshots");
  Seed("Reports");
  CliRun run = Cli({"snapshot", "C:"});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectOnlyTheLeftoverGone("Snapshots");
  ExpectOnlyTheLeftoverGone("Reports");
  ExpectTheRunningCopiesFinish({"Snapshots", "Reports"});
}

// --dir stands in for Snapshots or Reports.
TEST_F(UnfinishedFilesTest, ARunClearsTheFolderOfDir) {
  scene.work.MakeFolder("mine");
  Seed("mine");
  CliRun run = Cli({"snapshot", "C:", "--dir", scene.work.Path() + "/mine"});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectOnlyTheLeftoverGone("mine");
  ExpectTheRunningCopiesFinish({"mine"});
}

}  // namespace
}  // namespace driftmark::testing
