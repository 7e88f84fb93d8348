// Real disks, as loop-mounted ext4 images: the platform's drive list, the watch of the mounts,
// the check before a scan and the kept letters, on this machine's own mount table.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_letters.h"
#include "platform/io_error.h"
#include "support/expect_io_error.h"
#include "support/placed_machine.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

using testing::ExpectIoError;
using testing::PlacedMachine;
using testing::ReadBytes;
using testing::ScratchMount;
using testing::TempFolder;

constexpr const char* kFirstUuid = "5d1c6e2a-0000-4000-8000-000000000001";
constexpr const char* kSecondUuid = "5d1c6e2a-0000-4000-8000-000000000002";

std::optional<Drive> DriveAt(const std::vector<Drive>& drives, const std::string& mountPoint) {
  auto found = std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.mountPoint == mountPoint; });
  if (found == drives.end()) return std::nullopt;
  return *found;
}

// Waits for the watch to tell of a change; false after five seconds.
bool Told(MountWatch& watch) {
  pollfd ready{watch.Descriptor(), POLLIN, 0};
  return poll(&ready, 1, 5000) == 1 && watch.Drain();
}

TEST(LoopMountedDrives, AreListedWatchedCheckedAndKeepTheirLetters) {
  TempFolder place;
  std::string target = place.MakeFolder("disk");
  PlacedMachine platform;
  platform.executableFolder = place.MakeFolder("build");
  std::optional<ScratchMount> disk = ScratchMount::LoopDisk(place.Path() + "/first.img", target, kFirstUuid);
  if (!disk->Mounted()) GTEST_SKIP() << disk->Error();

  std::optional<Drive> first = DriveAt(platform.Drives(), target);
  ASSERT_TRUE(first) << "the mounted disk is not listed";
  EXPECT_EQ(first->fileSystem, "ext4");
  EXPECT_EQ(first->uuid, kFirstUuid);
  EXPECT_NO_THROW(platform.CheckDriveForScan(first->Root()));
  EXPECT_NE(ReadBytes(place.Path() + "/build/" + kLetterTableName).find(std::string(" uuid ") + kFirstUuid + " / "),
            std::string::npos);
  std::unique_ptr<MountWatch> watch = platform.WatchMounts();
  ASSERT_TRUE(watch);
  watch->Drain();

  disk->Unmount();
  EXPECT_TRUE(Told(*watch));
  IoError gone = ExpectIoError([&] { platform.CheckDriveForScan(first->Root()); });
  EXPECT_EQ(gone.Path(), first->Root() + " (" + target + ")");
  EXPECT_EQ(gone.Reason(), "the drive's file system is no longer mounted there");

  // Another disk under the same mount point, perhaps on the same loop device.
  disk.emplace(ScratchMount::LoopDisk(place.Path() + "/second.img", target, kSecondUuid));
  ASSERT_TRUE(disk->Mounted()) << disk->Error();
  EXPECT_TRUE(Told(*watch));
  IoError replaced = ExpectIoError([&] { platform.CheckDriveForScan(first->Root()); });
  EXPECT_EQ(replaced.Reason(), "another file system is mounted there now");
  platform.RefreshDrives();
  std::optional<Drive> second = DriveAt(platform.Drives(), target);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->uuid, kSecondUuid);
  EXPECT_NE(second->letter, first->letter);

  // The first disk back: its letter with it.
  disk->Unmount();
  disk.emplace(ScratchMount::LoopDisk(place.Path() + "/first.img", target, kFirstUuid));
  ASSERT_TRUE(disk->Mounted()) << disk->Error();
  platform.RefreshDrives();
  std::optional<Drive> back = DriveAt(platform.Drives(), target);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->letter, first->letter);
  EXPECT_NO_THROW(platform.CheckDriveForScan(back->Root()));
  EXPECT_FALSE(platform.DriveLettersProblem());
}

}  // namespace
}  // namespace driftmark
