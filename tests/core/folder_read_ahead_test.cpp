// The read-ahead's bounds: each folder read ahead holds a descriptor and its records until the
// walk takes it, so the threads start no more reads than allowed, and the room the walk makes
// goes to the folder it enters soonest.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux_folder.h"
#include "scan/folder_read_ahead.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

// Subfolders of a temporary folder, given in the walk's order: the last one is entered first.
class Subfolders {
 public:
  explicit Subfolders(const std::vector<int>& filesEach) {
    for (std::size_t i = 0; i < filesEach.size(); ++i) {
      std::string name = std::string("f").append(std::to_string(i));
      root_.MakeFolder(name);
      for (int file = 0; file < filesEach[i]; ++file) root_.WriteFile(name + "/" + std::to_string(file));
    }
    parent_ = std::move(*LinuxFolder::Open(root_.Path()));
    for (std::size_t i = 0; i < filesEach.size(); ++i)
      folders.push_back({parent_, std::string("f").append(std::to_string(i)), SubfolderPlace({}, i), ""});
  }
  std::vector<FolderToRead> folders;

 private:
  testing::TempFolder root_;
  std::shared_ptr<Folder> parent_;
};

// Waits until a thread read the folder through; the walk has not taken it.
void AwaitRead(FolderRead& read) {
  std::optional<Result<std::shared_ptr<Folder>>> folder;
  while (!(folder = read.AwaitFolder())) {
  }
  ASSERT_TRUE(*folder);
  ListedEntry entry;
  while (read.Next(entry) != EntryStep::kEnd) {
  }
}

// A read-ahead as a walk holds it: shared with its threads, and stopped at the end.
class ReadAhead {
 public:
  ReadAhead(int threads, std::size_t folders, std::size_t entries)
      : readAhead_(std::make_shared<FolderReadAhead>(threads, folders, entries)) {}
  ~ReadAhead() { readAhead_->Stop(); }
  FolderReadAhead* operator->() { return readAhead_.get(); }

 private:
  std::shared_ptr<FolderReadAhead> readAhead_;
};

// Whether a read was left for the walk, once the threads had time to start it: claims it.
bool NotStarted(FolderRead& read) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return read.Claim().has_value();
}

TEST(FolderReadAhead, StartsNoMoreFoldersThanAllowedAndGivesTheRoomMadeToTheSoonest) {
  Subfolders tree({0, 0, 0, 0, 0, 0});
  ReadAhead readAhead(3, 2, 1000);
  std::vector<std::shared_ptr<FolderRead>> reads = readAhead->Give(tree.folders);
  AwaitRead(*reads[5]);
  AwaitRead(*reads[4]);
  EXPECT_TRUE(NotStarted(*reads[3])) << "two folders read and not taken";

  readAhead->Taken(*reads[5], false);
  AwaitRead(*reads[2]);  // the soonest that the walk did not claim
  EXPECT_TRUE(NotStarted(*reads[1]));
}

TEST(FolderReadAhead, StartsNothingWhileTheFoldersReadHoldTheirShareOfEntries) {
  Subfolders tree({1, 3});
  ReadAhead readAhead(1, 10, 2);
  std::vector<std::shared_ptr<FolderRead>> reads = readAhead->Give(tree.folders);
  AwaitRead(*reads[1]);
  EXPECT_TRUE(NotStarted(*reads[0])) << "3 entries held, 2 allowed";

  readAhead->Taken(*reads[1], false);
  std::shared_ptr<FolderRead> again = readAhead->Give({tree.folders[0]})[0];
  ASSERT_TRUE(again);
  AwaitRead(*again);
}

// A read the walk claimed waits in the queue until a thread passes it by, which may be long
// while the threads have no room: it must not hold its parent folder's descriptor meanwhile.
TEST(FolderReadAhead, AReadTheWalkClaimedLetsGoOfItsParent) {
  Subfolders tree({0, 0, 0});
  ReadAhead readAhead(1, 1, 1000);
  std::vector<std::shared_ptr<FolderRead>> reads = readAhead->Give(tree.folders);
  AwaitRead(*reads[2]);  // the room there is, taken
  long holders = tree.folders[0].parent.use_count();
  ASSERT_TRUE(reads[0]->Claim());
  readAhead->Taken(*reads[0], true);
  EXPECT_EQ(tree.folders[0].parent.use_count(), holders - 1);
}

}  // namespace
}  // namespace driftmark
