#include "scan/current_state_index.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/name_order.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

using testing::AllocatedBytes;
using testing::RecordingHost;
using testing::TempFolder;
using testing::TestPlatform;

using Lines = std::vector<std::string>;

// What the walk gives, in the order it gives it; a folder not read fully as "!" + its path.
class RecordingSink : public CurrentEntrySink {
 public:
  void FolderNotReadFully(const std::string& folderPath) override { told.push_back("!" + folderPath); }
  void Entry(std::string_view path, std::string_view packed) override {
    told.emplace_back(path);
    EXPECT_EQ(packed.empty(), path.ends_with('\\')) << path;
  }
  Lines told;
};

class IndexCurrentStateTest : public ::testing::Test {
 protected:
  IndexCurrentStateTest() { platform.AddDrive('C', drive.Path()); }

  WalkCounts Index() { return WalkCurrentState(platform, host, "C:\\", sink, {}); }

  const Lines& AllEntries() const { return sink.told; }

  TempFolder drive;
  TestPlatform platform;
  RecordingHost host;
  RecordingSink sink;
};

TEST_F(IndexCurrentStateTest, AnEmptyDriveRootGivesItsOwnEntry) {
  WalkCounts counts = Index();
  EXPECT_EQ(AllEntries(), Lines{"C:\\"});
  EXPECT_EQ(counts.folders, 1);
  EXPECT_EQ(counts.files, 0);
  EXPECT_EQ(host.statuses, (Lines{"New files: C:\\", "Finished scanning: C:\\ [1 folders, 0 files]"}));
}

TEST_F(IndexCurrentStateTest, AddsEveryFolderWithItsBackslashAndEveryFile) {
  drive.WriteFile("a.txt", "a");
  drive.WriteFile("sub/b.txt", "b");
  drive.MakeFolder("sub/deep");
  Index();
  EXPECT_EQ(AllEntries(), (Lines{"C:\\", "C:\\a.txt", "C:\\sub\\", "C:\\sub\\b.txt", "C:\\sub\\deep\\"}));

  EXPECT_EQ(host.statuses, (Lines{"New files: C:\\", "Scan 1: C:\\sub\\", "Scan 1: C:\\sub\\deep\\",
                                  "Finished scanning: C:\\ [3 folders, 2 files]"}));
}

// Links are files of their own and a folder that cannot be entered is there without its
// contents, told as not read: as the snapshot walk records them.
TEST_F(IndexCurrentStateTest, TreatsLinksAndUnlistedFoldersAsTheSnapshotWalkDoes) {
  drive.WriteFile("real/x.txt", "x");
  drive.WriteFile("mount/hidden.txt", "h");
  std::filesystem::create_directory_symlink(drive.Path() + "/real", drive.Path() + "/link");
  platform.blockedFolders.insert("C:\\mount\\");
  Index();
  EXPECT_EQ(AllEntries(),
            (Lines{"C:\\", "C:\\link", "C:\\real\\", "C:\\real\\x.txt", "!C:\\mount\\", "C:\\mount\\"}));
}

// The snapshot's order, whatever the file system's: a folder, its files by name, then its
// subfolders depth first, the last by name first; a folder that cannot be read is told as
// such before its entry.
TEST_F(IndexCurrentStateTest, GivesTheEntriesInTheSnapshotsOrder) {
  for (const char* path : {"b.txt", "A.txt", "c.TXT", "a/x", "a/a1/y", "B/z", "b/w", "c/v"}) drive.WriteFile(path, "1");
  platform.failingOpens["C:\\c\\"] = EIO;
  Index();
  EXPECT_EQ(AllEntries(), (Lines{"C:\\", "C:\\A.txt", "C:\\b.txt", "C:\\c.TXT", "!C:\\c\\", "C:\\c\\",
                                 "C:\\b\\", "C:\\b\\w", "C:\\B\\", "C:\\B\\z", "C:\\a\\", "C:\\a\\x",
                                 "C:\\a\\a1\\", "C:\\a\\a1\\y"}));
  for (std::size_t i = 1; i < AllEntries().size(); ++i) {
    if (AllEntries()[i].starts_with('!') || AllEntries()[i - 1].starts_with('!')) continue;
    EXPECT_TRUE(WalkOrderLess(AllEntries()[i - 1], AllEntries()[i])) << AllEntries()[i];
  }
}

// The bar moves with the blocks of the entries seen; the caption shows half its position's
// percentage, the walk being the first half of the work.
TEST_F(IndexCurrentStateTest, ShowsProgressUpToHalfAndLeavesTheCaptionAtItsLastPercentage) {
  std::uint64_t blocks = AllocatedBytes(drive.WriteFile("big.bin", std::string(20000, 'b')));
  platform.diskSpace["C:\\"] = {0, 50000};  // step 10
  Index();
  int position = static_cast<int>(std::clamp<std::uint64_t>(blocks / 10, 1, 5000));
  EXPECT_EQ(host.rangeMinimum, 1);
  EXPECT_EQ(host.rangeMaximum, 5000);
  EXPECT_EQ(host.positions, (std::vector<int>{position, 1}));
  EXPECT_EQ(host.percents, std::vector<int>{position / 100});
  EXPECT_EQ(host.caption, "Driftmark [" + std::to_string(position / 100) + "%]");
  EXPECT_EQ(host.applicationTitle, "Driftmark");
}

TEST_F(IndexCurrentStateTest, AStepSizeOfZeroIsGuarded) {
  std::uint64_t blocks = AllocatedBytes(drive.WriteFile("a.txt", std::string(30, 'a')));
  platform.diskSpace["C:\\"] = {0, 100};  // fewer than 5000 used bytes: a step of 1
  Index();
  int position = static_cast<int>(std::clamp<std::uint64_t>(blocks, 1, 5000));
  EXPECT_EQ(host.positions, (std::vector<int>{position, 1}));
  EXPECT_EQ(host.percents, std::vector<int>{position / 100});
}

TEST_F(IndexCurrentStateTest, EscapeEndsTheWalkAfterTheNextFolderIsEntered) {
  drive.WriteFile("one/a.txt", "a");
  drive.WriteFile("one/two/b.txt", "b");
  host.escapeDown = true;
  WalkCounts counts = Index();
  EXPECT_TRUE(counts.cancelled);
  EXPECT_EQ(AllEntries(), Lines{"C:\\"}) << "a folder entered as the walk ends is not given";
  EXPECT_EQ(host.statuses, (Lines{"New files: C:\\", "Scan 1: C:\\one\\", "Finished scanning: C:\\ [2 folders, 0 files]",
                                  "Aborted scanning: C:\\"}));
  EXPECT_FALSE(host.stopRequested);
}

TEST_F(IndexCurrentStateTest, AStopRequestStaysSetForThePassThatFollows) {
  drive.WriteFile("a.txt", "a");
  host.onPump = [&] { host.stopRequested = true; };
  EXPECT_TRUE(Index().cancelled);
  EXPECT_TRUE(host.stopRequested);
}

}  // namespace
}  // namespace driftmark
