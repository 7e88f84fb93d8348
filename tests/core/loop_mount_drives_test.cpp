// Real disks, as loop-mounted ext4 images: the platform's drive list, the watch of the mounts,
// the check before a scan and the kept letters, on this machine's own mount table.
#include <poll.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_letters.h"
#include "platform/io_error.h"
#include "support/expect_io_error.h"
#include "support/placed_machine.h"
#include "support/run_tool.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

using testing::ExpectIoError;
using testing::PlacedMachine;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchMount;
using testing::TempFolder;

constexpr const char* kFirstUuid = "5d1c6e2a-0000-4000-8000-000000000001";
constexpr const char* kSecondUuid = "5d1c6e2a-0000-4000-8000-000000000002";

// An ext4 image of 8 MiB with the given UUID ("clear" for none); empty, or why not.
std::string MakeImage(const std::string& image, const std::string& uuid) {
  std::filesystem::resize_file(image, 0);
  std::filesystem::resize_file(image, 8 << 20);
  testing::ToolRun made = RunTool({"/sbin/mkfs.ext4", "-q", "-F", "-b", "1024", "-U", uuid, image});
  return made.status == 0 ? "" : "mkfs.ext4 failed: " + made.Said();
}

// A disk in a slot: an image on a loop device of the test's own, mounted on a folder. Another
// image can take the same slot after it, as another disk takes a device node a disk had.
class SlotDisk {
 public:
  SlotDisk(const std::string& image, const std::string& target) : target_(target) {
    testing::ToolRun attached = RunTool({"/sbin/losetup", "--find", "--show", image});
    if (attached.status != 0) {
      error_ = "cannot attach a loop device: " + attached.Said();
      return;
    }
    node_ = attached.output.substr(0, attached.output.find('\n'));
    Mount();
  }
  ~SlotDisk() { TakeOut(); }
  SlotDisk(const SlotDisk&) = delete;
  SlotDisk& operator=(const SlotDisk&) = delete;

  bool Mounted() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Node() const { return node_; }

  // The disk unmounted and taken out, another put in the same slot and mounted.
  void Replace(const std::string& image) {
    std::string node = node_;
    TakeOut();
    testing::ToolRun attached = RunTool({"/sbin/losetup", node, image});
    if (attached.status != 0) {
      error_ = "cannot attach " + node + " again (taken meanwhile?): " + attached.Said();
      return;
    }
    node_ = node;
    Mount();
  }

 private:
  void Mount() {
    if (mount(node_.c_str(), target_.c_str(), "ext4", 0, nullptr) != 0)
      error_ = "cannot mount " + node_ + ": " + std::strerror(errno);
    mounted_ = error_.empty();
  }

  void TakeOut() {
    if (mounted_) umount2(target_.c_str(), 0);
    mounted_ = false;
    if (!node_.empty()) RunTool({"/sbin/losetup", "-d", node_});
    node_.clear();
  }

  std::string target_;
  std::string node_;
  std::string error_;
  bool mounted_ = false;
};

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
platform.mountsWithin = place.Path();
  std::optional<ScratchMount> disk = ScratchMount::LoopDisk(place.Path() + "/first.img", target, kFirstUuid);
  if (!disk->Mounted()) GTEST_SKIP() << disk->Error();

  std::optional<Drive> first = DriveAt(platform.Drives(), target);
  ASSERT_TRUE(first) << "the mounted disk is not listed";
  EXPECT_EQ(first->fileSystem, "ext4");
  EXPECT_EQ(first->uuid, kFirstUuid);
  EXPECT_NO_THROW(platform.CheckDriveForScan(first->Root()));
  EXPECT_NE(ReadBytes(place.Path() + "/build/" + kLetterTableName).find(std::string(" uuid ") + kFirstUuid + " / "),
            std::string::npos);
  // A snapshot of it keeps its letter while it is away.
  place.WriteFile("build/Snapshots/Snap Of " + std::string(1, first->letter) + " on 18122026, 070000.txt", "");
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

// A disk without a UUID is known by its device node; another disk with a UUID there later
// is a new drive, never the first one's.
TEST(LoopMountedDrives, ADiskWithAUuidOnTheDeviceOfADiskWithoutOneIsANewDrive) {
  TempFolder place;
  std::string target = place.MakeFolder("disk");
  std::string first = place.WriteFile("first.img");
  std::string second = place.WriteFile("second.img");
  for (const auto& [image, uuid] : {std::pair{first, "clear"}, std::pair{second, kSecondUuid}})
    if (std::string failed = MakeImage(image, uuid); !failed.empty()) GTEST_SKIP() << failed;
  PlacedMachine platform;
  platform.executableFolder = place.MakeFolder("build");
platform.mountsWithin = place.Path();
  SlotDisk disk(first, target);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();

  std::optional<Drive> without = DriveAt(platform.Drives(), target);
  ASSERT_TRUE(without) << "the mounted disk is not listed";
  ASSERT_EQ(without->uuid, "");
  EXPECT_NE(ReadBytes(place.Path() + "/build/" + kLetterTableName).find(" source " + disk.Node() + " ext4 / "),
            std::string::npos);
  // A snapshot of it keeps its letter while it is away.
  place.WriteFile("build/Snapshots/Snap Of " + std::string(1, without->letter) + " on 18122026, 070000.txt", "");

  disk.Replace(second);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
  platform.RefreshDrives();
  std::optional<Drive> with = DriveAt(platform.Drives(), target);
  ASSERT_TRUE(with);
  EXPECT_EQ(with->uuid, kSecondUuid);
  EXPECT_EQ(with->source, without->source);
  EXPECT_NE(with->letter, without->letter);
}

// A block copy of a disk carries its UUID. Mounted where it sorts first, it takes a letter of
// its own, now and at the next start, and the two are named.
TEST(LoopMountedDrives, ABlockCopyLeavesTheDiskItsLetterAndBothAreNamed) {
  TempFolder place;
  std::string diskTarget = place.MakeFolder("m-disk");
  std::string copyTarget = place.MakeFolder("a-copy");
  std::string image = place.Path() + "/disk.img";
  PlacedMachine platform;
  platform.executableFolder = place.MakeFolder("build");
platform.mountsWithin = place.Path();
  std::optional<ScratchMount> disk = ScratchMount::LoopDisk(image, diskTarget, kFirstUuid);
  if (!disk->Mounted()) GTEST_SKIP() << disk->Error();
  std::optional<Drive> original = DriveAt(platform.Drives(), diskTarget);
  ASSERT_TRUE(original);
  EXPECT_TRUE(platform.DriveLetterNotice().notes.empty());

  disk->Unmount();
  std::filesystem::copy_file(image, place.Path() + "/copy.img");
  disk.emplace(ScratchMount::LoopImage(image, diskTarget));
  ASSERT_TRUE(disk->Mounted()) << disk->Error();
  ScratchMount copy = ScratchMount::LoopImage(place.Path() + "/copy.img", copyTarget);
  ASSERT_TRUE(copy.Mounted()) << copy.Error();

  PlacedMachine restarted;
  restarted.executableFolder = platform.executableFolder;
restarted.mountsWithin = platform.mountsWithin;
  platform.RefreshDrives();
  for (PlacedMachine* run : {&platform, &restarted}) {
    std::optional<Drive> kept = DriveAt(run->Drives(), diskTarget);
    std::optional<Drive> copied = DriveAt(run->Drives(), copyTarget);
    ASSERT_TRUE(kept && copied);
    EXPECT_EQ(kept->letter, original->letter);
    EXPECT_EQ(copied->uuid, kFirstUuid);
    EXPECT_NE(copied->letter, original->letter);
    std::vector<std::string> notes = run->DriveLetterNotice().notes;
    ASSERT_EQ(notes.size(), 1u);
    for (const Drive* named : {&*kept, &*copied})
      EXPECT_NE(notes[0].find(named->Root() + " (" + named->mountPoint + ", " + named->source + ")"),
                std::string::npos)
          << notes[0];
    EXPECT_NE(notes[0].find(std::string("carry one UUID (") + kFirstUuid + ")"), std::string::npos) << notes[0];
    EXPECT_EQ(run->DriveLettersNote(), notes[0]);
  }
}

}  // namespace
}  // namespace driftmark
