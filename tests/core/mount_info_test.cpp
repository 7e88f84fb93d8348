/*
 * Checks how the text of a Linux mount table becomes a list of lettered drives, and how a later
 * table tells whether a listed drive is still the same one. Tables are put together from MountLine
 * calls, and FakeProbes supplies what a table does not hold: which mount points are no folders,
 * which devices are removable, and file system UUIDs. The listing tests run both through
 * DrivesFromMountInfo and mostly compare the text that Describe makes. The tests of a drive's
 * identity and later state call MountedDrives directly, because letters play no part there. The
 * last test reads the running machine's own table.
 */
#include "platform/mount_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/drive_letters.h"
#include "support/case_names.h"
#include "support/fake_mounts.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::FakeProbes;
using testing::MountLine;

// The drives under today's letters.
std::vector<Drive> DrivesFromMountInfo(const std::string& mountInfo, const DriveProbes& probes) {
  // Listing and lettering are separate steps: MountedDrives picks the drives out of the table,
  // then TodaysLetters gives them their letters. Going through both lets one expected text cover
  // selection, order and letters.
  return TodaysLetters(MountedDrives(mountInfo, probes));
}

// Mount 1 on device 8:1. Tables that start with it number their further mounts from 2, so that a
// line naming its parent mount means exactly one line.
const std::string kRoot = MountLine(1, "8:1", "/", "/", "ext4", "/dev/sda1");

// What the tests compare: letter, kind, mount point and file system of each drive.
std::string Describe(const std::vector<Drive>& drives) {
  // One line per drive, in the order of the list, so a wrong order fails as well as a wrong drive.
  // Kinds show as their numbers: 2 is removable, 3 an ordinary disk, 4 remote, 5 a CD-ROM. The
  // device, source and UUID are left out; another test checks those.
  std::string text;
  for (const Drive& drive : drives)
    text += std::string(1, drive.letter) + ": " + std::to_string(static_cast<int>(drive.kind)) + " " +
            drive.mountPoint + " " + drive.fileSystem + "\n";
  return text;
}

struct MountCase {
  const char* label;
  std::string mountInfo;
  // Filled by position: first the mount points that are no folders, then the device numbers that
  // call themselves removable, then UUIDs by source. Empty braces leave every mount point a folder
  // and no device removable.
  FakeProbes probes;
  std::string expected;  // Describe() of the drives
};

// Adds nothing to the fixture; it only ties the suite's name to its parameter type.
class DrivesFromMountInfoTest : public ::testing::TestWithParam<MountCase> {};

TEST_P(DrivesFromMountInfoTest, ListsTheDrives) {
  const MountCase& c = GetParam();
  EXPECT_EQ(Describe(DrivesFromMountInfo(c.mountInfo, c.probes.Probes())), c.expected) << c.label;
}

// Some results turn on fine points. "/Zeta" comes before "/home" because Z is byte 5A and h is 68.
// "/mediadata" stays kind 3, as it only begins like "/media" and does not lie below it. Of two
// mounts of 8:17, "/srv/a" wins over "/srv/b" although its line comes later. The subvolume
// "/@home" is a drive of its own, but "/@/var/lib/bound" lies inside "/@", which is already listed
// as C:. In mount points, \040, \011 and \134 are octal for blank, tab and backslash.
INSTANTIATE_TEST_SUITE_P(
    MountTables, DrivesFromMountInfoTest,
    ::testing::Values(
        MountCase{"root alone", kRoot, {}, "C: 3 / ext4\n"},
        MountCase{"pseudo file systems are no drives",
                  kRoot + MountLine(2, "0:20", "/", "/proc", "proc", "proc") +
                      MountLine(3, "0:21", "/", "/sys", "sysfs", "sysfs") +
                      MountLine(4, "0:5", "/", "/dev", "devtmpfs", "udev") +
                      MountLine(5, "0:22", "/", "/dev/pts", "devpts", "devpts") +
                      MountLine(6, "0:23", "/", "/run", "tmpfs", "tmpfs") +
                      MountLine(7, "0:24", "/", "/sys/fs/cgroup", "cgroup2", "cgroup2") +
                      MountLine(8, "0:25", "/", "/dev/mqueue", "mqueue", "mqueue") +
                      MountLine(9, "7:0", "/", "/snap/core/1", "squashfs", "/dev/loop0") +
                      MountLine(10, "0:26", "/", "/proc/sys/fs/binfmt_misc", "autofs", "systemd-1") +
                      MountLine(11, "0:27", "/", "/tmp", "tmpfs", "/dev/shm-like"),
                  {},
                  "C: 3 / ext4\n"},
        MountCase{"others in byte order of their mount points",
                  kRoot + MountLine(2, "8:17", "/", "/srv", "ext4", "/dev/sdb1") +
                      MountLine(3, "8:33", "/", "/home", "xfs", "/dev/sdc1") +
                      MountLine(4, "8:49", "/", "/Zeta", "ext4", "/dev/sdd1") +
                      MountLine(5, "8:65", "/", "/home/alice/data", "btrfs", "/dev/sde1"),
                  {},
                  "C: 3 / ext4\nD: 3 /Zeta ext4\nE: 3 /home xfs\nF: 3 /home/alice/data btrfs\nG: 3 /srv ext4\n"},
        MountCase{"network file systems are remote drives",
                  kRoot + MountLine(2, "0:50", "/", "/net/share", "nfs4", "server:/export") +
                      MountLine(3, "0:51", "/", "/mnt/win", "cifs", "//server/share") +
                      MountLine(4, "0:52", "/", "/mnt/ssh", "fuse.sshfs", "alice@host:") +
                      MountLine(5, "0:53", "/", "/mnt/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"),
                  {},
                  "C: 3 / ext4\nD: 4 /mnt/ssh fuse.sshfs\nE: 4 /mnt/win cifs\nF: 4 /net/share nfs4\n"},
        MountCase{"optical discs are CD-ROMs, also under /media",
                  kRoot + MountLine(2, "11:0", "/", "/media/cdrom", "iso9660", "/dev/sr0") +
                      MountLine(3, "11:1", "/", "/mnt/dvd", "udf", "/dev/sr1"),
                  {},
                  "C: 3 / ext4\nD: 5 /media/cdrom iso9660\nE: 5 /mnt/dvd udf\n"},
        MountCase{"removable by place or by the device's own word",
                  kRoot + MountLine(2, "8:17", "/", "/media/stick", "vfat", "/dev/sdb1") +
                      MountLine(3, "8:33", "/", "/run/media/alice/CARD", "exfat", "/dev/sdc1") +
                      MountLine(4, "8:49", "/", "/mnt/usb", "ext4", "/dev/sdd1") +
                      MountLine(5, "8:65", "/", "/mediadata", "ext4", "/dev/sde1"),
                  {{}, {"8:49"}},
                  "C: 3 / ext4\nD: 2 /media/stick vfat\nE: 3 /mediadata ext4\nF: 2 /mnt/usb ext4\n"
                  "G: 2 /run/media/alice/CARD exfat\n"},
        MountCase{"a root on a removable device is a removable C:", kRoot, {{}, {"8:1"}}, "C: 2 / ext4\n"},
        MountCase{"a file system mounted twice is listed once",
                  kRoot + MountLine(2, "8:17", "/", "/srv/b", "ext4", "/dev/sdb1") +
                      MountLine(3, "8:17", "/", "/srv/a", "ext4", "/dev/sdb1") +
                      MountLine(4, "8:1", "/", "/mnt/root-again", "ext4", "/dev/sda1"),
                  {},
                  "C: 3 / ext4\nD: 3 /srv/a ext4\n"},
        MountCase{"a folder of a drive bound elsewhere is no drive of its own",
                  kRoot + MountLine(2, "8:17", "/www", "/bound-www", "ext4", "/dev/sdb1") +
                      MountLine(3, "8:17", "/", "/data", "ext4", "/dev/sdb1") +
                      MountLine(4, "8:1", "/home", "/bound-home", "ext4", "/dev/sda1"),
                  {},
                  "C: 3 / ext4\nD: 3 /data ext4\n"},
        MountCase{"subvolumes of one file system are drives of their own",
                  MountLine(1, "0:31", "/@", "/", "btrfs", "/dev/nvme0n1p3") +
                      MountLine(2, "0:31", "/@home", "/home", "btrfs", "/dev/nvme0n1p3") +
                      MountLine(3, "0:31", "/@/var/lib/bound", "/mnt/bound", "btrfs", "/dev/nvme0n1p3"),
                  {},
                  "C: 3 / btrfs\nD: 3 /home btrfs\n"},
        MountCase{"a mount point that is not a folder is skipped",
                  kRoot + MountLine(2, "8:17", "/hosts", "/etc/hosts", "ext4", "/dev/sdb1") +
                      MountLine(3, "8:17", "/", "/mnt/data", "ext4", "/dev/sdb1"),
                  {{"/etc/hosts"}, {}},
                  "C: 3 / ext4\nD: 3 /mnt/data ext4\n"},
        MountCase{"a lone file mount is skipped",
                  kRoot + MountLine(2, "8:17", "/hostname", "/etc/hostname", "ext4", "/dev/sdb1"),
                  {{"/etc/hostname"}, {}},
                  "C: 3 / ext4\n"},
        MountCase{"escaped blanks, tabs and backslashes in mount points",
                  kRoot + MountLine(2, "8:17", "/", "/media/alice/My\\040Disk", "vfat", "/dev/sdb1") +
                      MountLine(3, "8:33", "/", "/mnt/tab\\011and\\134slash", "ext4", "/dev/sdc1"),
                  {},
                  "C: 3 / ext4\nD: 2 /media/alice/My Disk vfat\nE: 3 /mnt/tab\tand\\slash ext4\n"},
        MountCase{"the last mount on / is the one in force",
                  MountLine(1, "0:2", "/", "/", "rootfs", "rootfs") +
                      MountLine(2, "0:40", "/", "/", "overlay", "overlay"),
                  {},
                  "C: 3 / overlay\n"},
        // libmount tells the table's kind from its first line, which the kernel never garbles.
        MountCase{"lines without the separator are passed over",
                  kRoot + "garbage\n36 35 98:0 /mnt1 /mnt2 rw\n\n" +
                      MountLine(2, "8:17", "/", "/data", "ext4", "/dev/sdb1"),
                  {},
                  "C: 3 / ext4\nD: 3 /data ext4\n"},
        MountCase{"a mount on top of another hides it",
                  kRoot + MountLine(2, "8:17", "/", "/mnt/x", "ext4", "/dev/sdb1") +
                      MountLine(3, "8:33", "/", "/mnt/x", "xfs", "/dev/sdc1", 2),
                  {},
                  "C: 3 / ext4\nD: 3 /mnt/x xfs\n"},
        MountCase{"a mount below a hidden one is hidden too",
                  kRoot + MountLine(2, "8:17", "/", "/mnt/x", "ext4", "/dev/sdb1") +
                      MountLine(3, "8:49", "/", "/mnt/x/inner", "ext4", "/dev/sdd1", 2) +
                      MountLine(4, "8:33", "/", "/mnt/x", "xfs", "/dev/sdc1", 2),
                  {},
                  "C: 3 / ext4\nD: 3 /mnt/x xfs\n"},
        MountCase{"no root: no C:", MountLine(2, "8:17", "/", "/data", "ext4", "/dev/sdb1"), {}, "D: 3 /data ext4\n"}),
    testing::LabelName());

// The root and 30 more mounts make 31 candidates for the 24 letters from C: to Z:. The root takes
// C:, "/mnt/00" to "/mnt/22" take the other 23, and the last seven mounts are left out.
TEST(DrivesFromMountInfo, NothingPastZ) {
  std::string mountInfo = kRoot;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    // The leading zero makes byte order agree with counting order; without it "/mnt/10" would sort
    // before "/mnt/2" and the last drive would be another one.
    std::snprintf(name, sizeof name, "/mnt/%02d", i);
    // Each mount needs a device number of its own, here 8:100 to 8:129, since mounts of the same
    // file system would be listed as one drive.
    mountInfo += MountLine(10 + i, "8:" + std::to_string(100 + i), "/", name, "ext4", "/dev/sdx" + std::to_string(i));
  }
  std::vector<Drive> drives = DrivesFromMountInfo(mountInfo, FakeProbes{}.Probes());
  // Stops the test on a wrong count, because the checks below index into the list and read its
  // ends.
  ASSERT_EQ(drives.size(), 24u);  // C: to Z:
  EXPECT_EQ(drives.front().letter, 'C');
  EXPECT_EQ(drives[1].mountPoint, "/mnt/00");
  EXPECT_EQ(drives.back().letter, 'Z');
  EXPECT_EQ(drives.back().mountPoint, "/mnt/22");
}

// The folder check has to come before the letters are given out. "/a" sorts first and would be D:,
// so if it were dropped only afterwards, "/b" would be left with E:.
TEST(DrivesFromMountInfo, AMountPointThatIsNoFolderLeavesItsLetterToTheNext) {
  std::string mountInfo = kRoot + MountLine(2, "8:17", "/", "/a", "ext4", "/dev/sdb1") +
                          MountLine(3, "8:33", "/", "/b", "ext4", "/dev/sdc1");
  FakeProbes probes{{"/a"}, {}};
  EXPECT_EQ(Describe(DrivesFromMountInfo(mountInfo, probes.Probes())), "C: 3 / ext4\nD: 3 /b ext4\n");
}

TEST(DrivesFromMountInfo, EachDriveTellsWhichFileSystemItIs) {
  std::string mountInfo = kRoot + MountLine(2, "0:31", "/@home", "/home", "btrfs", "/dev/nvme0n1p3") +
                          MountLine(3, "0:52", "/", "/mnt/ssh", "fuse.sshfs", "alice@host:");
  // Only the btrfs source has a UUID here; the sshfs source has none, so its drive must carry an
  // empty one.
  FakeProbes probes{{}, {}, {{"/dev/nvme0n1p3", "0b1c-77"}}};
  std::vector<Drive> drives = MountedDrives(mountInfo, probes.Probes());
  ASSERT_EQ(drives.size(), 3u);
  // Subvolumes of one file system share a device number, so the device alone does not identify a
  // drive; the root inside the file system has to be kept with it.
  EXPECT_EQ(drives[1].device, "0:31");
  EXPECT_EQ(drives[1].fileSystemRoot, "/@home");
  EXPECT_EQ(drives[1].source, "/dev/nvme0n1p3");
  EXPECT_EQ(drives[1].uuid, "0b1c-77");
  EXPECT_EQ(drives[2].source, "alice@host:");
  EXPECT_EQ(drives[2].uuid, "");
}

// A drive listed from a loop device's disk at /mnt/disk, and the mount table of a later moment.
struct StateCase {
  const char* label;
  // The whole table of the later moment, root included, not just the lines that changed.
  std::string mountInfoNow;
  std::string uuidNow;  // of what /dev/loop0 holds now
  // kUnmounted is expected where no mount is visible at the drive's mount point any more,
  // kReplaced where something other than the listed drive shows there.
  DriveState expected;
};

class DriveStateTest : public ::testing::TestWithParam<StateCase> {};

// Mount 2, which the covering tmpfs line below names as its parent.
const std::string kDisk = MountLine(2, "7:0", "/", "/mnt/disk", "ext4", "/dev/loop0");

TEST_P(DriveStateTest, TellsWhetherTheDriveIsStillTheOneListed) {
  const StateCase& c = GetParam();
  // Two sets of probes stand for two moments: the listed drive keeps the UUID it was given here,
  // while StateOf asks the later set about the same /dev/loop0.
  FakeProbes then{{}, {}, {{"/dev/loop0", "aaaa-1111"}}};
  std::vector<Drive> listed = MountedDrives(kRoot + kDisk, then.Probes());
  // The root is entry 0 and the disk entry 1, so the index used below needs both.
  ASSERT_EQ(listed.size(), 2u);
  FakeProbes now{{}, {}, {{"/dev/loop0", c.uuidNow}}};
  EXPECT_EQ(StateOf(listed[1], c.mountInfoNow, now.Probes()), c.expected) << c.label;
}

// For another image on the loop device the table is the same as at listing, so only the UUID gives
// the change away: "aaaa-1111" then, "bbbb-2222" now. With "/photos" mounted, device and UUID
// still match, but the root inside the file system is no longer "/". In the last case the disk's
// line is still in the table, but mount 5 covers mount 4 at "/mnt" and hides the disk with it, so
// nothing is visible at "/mnt/disk" and the drive counts as unmounted.
INSTANTIATE_TEST_SUITE_P(
    MountTablesLater, DriveStateTest,
    ::testing::Values(
        StateCase{"still mounted as listed", kRoot + kDisk, "aaaa-1111", DriveState::kAsListed},
        StateCase{"mounted at another place as well",
                  kRoot + kDisk + MountLine(3, "7:0", "/", "/srv/again", "ext4", "/dev/loop0"), "aaaa-1111",
                  DriveState::kAsListed},
        StateCase{"unmounted", kRoot, "aaaa-1111", DriveState::kUnmounted},
        StateCase{"another image on the same loop device", kRoot + kDisk, "bbbb-2222", DriveState::kReplaced},
        StateCase{"another disk at its mount point",
                  kRoot + MountLine(3, "8:17", "/", "/mnt/disk", "ext4", "/dev/sdb1"),
                  "aaaa-1111", DriveState::kReplaced},
        StateCase{"a memory file system mounted over it",
                  kRoot + kDisk + MountLine(3, "0:50", "/", "/mnt/disk", "tmpfs", "tmpfs", 2), "aaaa-1111",
                  DriveState::kReplaced},
        StateCase{"only a folder of it mounted there now",
                  kRoot + MountLine(3, "7:0", "/photos", "/mnt/disk", "ext4", "/dev/loop0"), "aaaa-1111",
                  DriveState::kReplaced},
        StateCase{"the disk it was mounted on is covered",
                  kRoot + MountLine(4, "8:17", "/", "/mnt", "ext4", "/dev/sdb1") +
                      MountLine(2, "7:0", "/", "/mnt/disk", "ext4", "/dev/loop0", 4) +
                      MountLine(5, "8:33", "/", "/mnt", "ext4", "/dev/sdc1", 4),
                  "aaaa-1111", DriveState::kUnmounted}),
    testing::LabelName());

// A mount of mount 3, the last line of each table, over the mounts before it.
struct CoverCase {
  const char* label;
  std::string mountInfo;
  // True only if the folder would show the same files with the mount taken away.
  bool showsWhatItCovers;
};

class ShowsWhatItCoversTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(ShowsWhatItCoversTest, TellsAFolderBoundOntoItself) {
  const CoverCase& c = GetParam();
  // The mount is looked up by its number, 3, and a table without such a line gives false.
  EXPECT_EQ(ShowsWhatItCovers(c.mountInfo, 3), c.showsWhatItCovers) << c.label;
}

// What is covered follows from the mount underneath. Where 7:0 is mounted with root "/home" at
// "/srv/home", the folder "/srv/home/ann" already shows "/home/ann", which is just what mount 3
// brings, so the answer is true. With "/srv/data" bound over "/var/lib/driftmark" the file system
// is the same but the folder is not, so it is false.
INSTANTIATE_TEST_SUITE_P(
    Mounts, ShowsWhatItCoversTest,
    ::testing::Values(
        CoverCase{"a folder of the root bound onto itself",
                  kRoot + MountLine(3, "8:1", "/var/lib/driftmark", "/var/lib/driftmark", "ext4", "/dev/sda1"), true},
        CoverCase{"a folder of a disk bound onto itself",
                  kRoot + kDisk + MountLine(3, "7:0", "/photos", "/mnt/disk/photos", "ext4", "/dev/loop0", 2), true},
        CoverCase{"a folder of a disk mounted at a folder: bound onto itself there",
                  kRoot + MountLine(2, "7:0", "/home", "/srv/home", "ext4", "/dev/loop0") +
                      MountLine(3, "7:0", "/home/ann", "/srv/home/ann", "ext4", "/dev/loop0", 2),
                  true},
        CoverCase{"another folder of the same file system",
                  kRoot + MountLine(3, "8:1", "/srv/data", "/var/lib/driftmark", "ext4", "/dev/sda1"), false},
        CoverCase{"the whole of the same file system again",
                  kRoot + MountLine(3, "8:1", "/", "/mnt/again", "ext4", "/dev/sda1"), false},
        CoverCase{"another file system", kRoot + MountLine(3, "7:0", "/", "/mnt/disk", "ext4", "/dev/loop0"), false},
        CoverCase{"a memory file system", kRoot + MountLine(3, "0:50", "/", "/tmp", "tmpfs", "tmpfs"), false},
        CoverCase{"a mount the table does not list", kRoot, false}),
    testing::LabelName());

// Only the root is checked, since the other mounts differ from machine to machine.
TEST(DrivesFromMountInfo, ThisMachinesOwnTableHasTheRootAsC) {
  std::ifstream file("/proc/self/mountinfo");
  // Read to its end through iterators, because files under /proc report a size of zero. The extra
  // parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::string mountInfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Drive> drives = DrivesFromMountInfo(mountInfo, FakeProbes{}.Probes());
  // A table that could not be opened leaves the text empty; stopping here keeps front() from being
  // called on an empty list.
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front().letter, 'C');
  EXPECT_EQ(drives.front().mountPoint, "/");
}

}  // namespace
}  // namespace driftmark
