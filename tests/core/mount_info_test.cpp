#include "platform/mount_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace driftmark {
namespace {

// Probes that know only what a test tells them: every mount point is a folder unless listed
// as a file, and only the listed block devices are removable.
struct FakeProbes {
  std::set<std::string> notFolders;
  std::set<std::string> removableDevices;

  DriveProbes Probes() const {
    return {[this](const std::string& mountPoint) { return !notFolders.count(mountPoint); },
            [this](const std::string& device) { return removableDevices.count(device) > 0; }};
  }
};

// One line of /proc/self/mountinfo.
std::string Mount(int id, const std::string& device, const std::string& root, const std::string& mountPoint,
                  const std::string& fileSystem, const std::string& source) {
  return std::to_string(id) + " 1 " + device + " " + root + " " + mountPoint + " rw,relatime shared:" +
         std::to_string(id) + " - " + fileSystem + " " + source + " rw\n";
}

const std::string kRoot = Mount(1, "8:1", "/", "/", "ext4", "/dev/sda1");

// What the tests compare: letter, kind, mount point and file system of each drive.
std::string Describe(const std::vector<Drive>& drives) {
  std::string text;
  for (const Drive& drive : drives)
    text += std::string(1, drive.letter) + ": " + std::to_string(static_cast<int>(drive.kind)) + " " +
            drive.mountPoint + " " + drive.fileSystem + "\n";
  return text;
}

struct MountCase {
  const char* label;
  std::string mountInfo;
  FakeProbes probes;
  std::string expected;  // Describe() of the drives
};

class DrivesFromMountInfoTest : public ::testing::TestWithParam<MountCase> {};

TEST_P(DrivesFromMountInfoTest, ListsTheDrives) {
  const MountCase& c = GetParam();
  EXPECT_EQ(Describe(DrivesFromMountInfo(c.mountInfo, c.probes.Probes())), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    MountTables, DrivesFromMountInfoTest,
    ::testing::Values(
        MountCase{"root alone", kRoot, {}, "C: 3 / ext4\n"},
        MountCase{"pseudo file systems are no drives",
                  kRoot + Mount(2, "0:20", "/", "/proc", "proc", "proc") + Mount(3, "0:21", "/", "/sys", "sysfs", "sysfs") +
                      Mount(4, "0:5", "/", "/dev", "devtmpfs", "udev") + Mount(5, "0:22", "/", "/dev/pts", "devpts", "devpts") +
                      Mount(6, "0:23", "/", "/run", "tmpfs", "tmpfs") +
                      Mount(7, "0:24", "/", "/sys/fs/cgroup", "cgroup2", "cgroup2") +
                      Mount(8, "0:25", "/", "/dev/mqueue", "mqueue", "mqueue") +
                      Mount(9, "7:0", "/", "/snap/core/1", "squashfs", "/dev/loop0") +
                      Mount(10, "0:26", "/", "/proc/sys/fs/binfmt_misc", "autofs", "systemd-1") +
                      Mount(11, "0:27", "/", "/tmp", "tmpfs", "/dev/shm-like"),
                  {},
                  "C: 3 / ext4\n"},
        MountCase{"others in byte order of their mount points",
                  kRoot + Mount(2, "8:17", "/", "/srv", "ext4", "/dev/sdb1") +
                      Mount(3, "8:33", "/", "/home", "xfs", "/dev/sdc1") +
                      Mount(4, "8:49", "/", "/Zeta", "ext4", "/dev/sdd1") +
                      Mount(5, "8:65", "/", "/home/alice/data", "btrfs", "/dev/sde1"),
                  {},
                  "C: 3 / ext4\nD: 3 /Zeta ext4\nE: 3 /home xfs\nF: 3 /home/alice/data btrfs\nG: 3 /srv ext4\n"},
        MountCase{"network file systems are remote drives",
                  kRoot + Mount(2, "0:50", "/", "/net/share", "nfs4", "server:/export") +
                      Mount(3, "0:51", "/", "/mnt/win", "cifs", "//server/share") +
                      Mount(4, "0:52", "/", "/mnt/ssh", "fuse.sshfs", "alice@host:") +
                      Mount(5, "0:53", "/", "/mnt/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"),
                  {},
                  "C: 3 / ext4\nD: 4 /mnt/ssh fuse.sshfs\nE: 4 /mnt/win cifs\nF: 4 /net/share nfs4\n"},
        MountCase{"optical discs are CD-ROMs, also under /media",
                  kRoot + Mount(2, "11:0", "/", "/media/cdrom", "iso9660", "/dev/sr0") +
                      Mount(3, "11:1", "/", "/mnt/dvd", "udf", "/dev/sr1"),
                  {},
                  "C: 3 / ext4\nD: 5 /media/cdrom iso9660\nE: 5 /mnt/dvd udf\n"},
        MountCase{"removable by place or by the device's own word",
                  kRoot + Mount(2, "8:17", "/", "/media/stick", "vfat", "/dev/sdb1") +
                      Mount(3, "8:33", "/", "/run/media/alice/CARD", "exfat", "/dev/sdc1") +
                      Mount(4, "8:49", "/", "/mnt/usb", "ext4", "/dev/sdd1") +
                      Mount(5, "8:65", "/", "/mediadata", "ext4", "/dev/sde1"),
                  {{}, {"8:49"}},
                  "C: 3 / ext4\nD: 2 /media/stick vfat\nE: 3 /mediadata ext4\nF: 2 /mnt/usb ext4\n"
                  "G: 2 /run/media/alice/CARD exfat\n"},
        MountCase{"a root on a removable device is a removable C:", kRoot, {{}, {"8:1"}}, "C: 2 / ext4\n"},
        MountCase{"a file system mounted twice is listed once",
                  kRoot + Mount(2, "8:17", "/", "/srv/b", "ext4", "/dev/sdb1") +
                      Mount(3, "8:17", "/", "/srv/a", "ext4", "/dev/sdb1") +
                      Mount(4, "8:1", "/", "/mnt/root-again", "ext4", "/dev/sda1"),
                  {},
                  "C: 3 / ext4\nD: 3 /srv/a ext4\n"},
        MountCase{"a folder of a drive bound elsewhere is no drive of its own",
                  kRoot + Mount(2, "8:17", "/www", "/bound-www", "ext4", "/dev/sdb1") +
                      Mount(3, "8:17", "/", "/data", "ext4", "/dev/sdb1") +
                      Mount(4, "8:1", "/home", "/bound-home", "ext4", "/dev/sda1"),
                  {},
                  "C: 3 / ext4\nD: 3 /data ext4\n"},
        MountCase{"subvolumes of one file system are drives of their own",
                  Mount(1, "0:31", "/@", "/", "btrfs", "/dev/nvme0n1p3") +
                      Mount(2, "0:31", "/@home", "/home", "btrfs", "/dev/nvme0n1p3") +
                      Mount(3, "0:31", "/@/var/lib/bound", "/mnt/bound", "btrfs", "/dev/nvme0n1p3"),
                  {},
                  "C: 3 / btrfs\nD: 3 /home btrfs\n"},
        MountCase{"a mount point that is not a folder is skipped",
                  kRoot + Mount(2, "8:17", "/hosts", "/etc/hosts", "ext4", "/dev/sdb1") +
                      Mount(3, "8:17", "/", "/mnt/data", "ext4", "/dev/sdb1"),
                  {{"/etc/hosts"}, {}},
                  "C: 3 / ext4\nD: 3 /mnt/data ext4\n"},
        MountCase{"a lone file mount is skipped",
                  kRoot + Mount(2, "8:17", "/hostname", "/etc/hostname", "ext4", "/dev/sdb1"),
                  {{"/etc/hostname"}, {}},
                  "C: 3 / ext4\n"},
        MountCase{"escaped blanks, tabs and backslashes in mount points",
                  kRoot + Mount(2, "8:17", "/", "/media/alice/My\\040Disk", "vfat", "/dev/sdb1") +
                      Mount(3, "8:33", "/", "/mnt/tab\\011and\\134slash", "ext4", "/dev/sdc1"),
                  {},
                  "C: 3 / ext4\nD: 2 /media/alice/My Disk vfat\nE: 3 /mnt/tab\tand\\slash ext4\n"},
        MountCase{"the last mount on / is the one in force",
                  Mount(1, "0:2", "/", "/", "rootfs", "rootfs") + Mount(2, "0:40", "/", "/", "overlay", "overlay"),
                  {},
                  "C: 3 / overlay\n"},
        MountCase{"lines without the separator are passed over",
                  "garbage\n36 35 98:0 /mnt1 /mnt2 rw\n" + kRoot + "\n", {}, "C: 3 / ext4\n"},
        MountCase{"no root: no C:", Mount(2, "8:17", "/", "/data", "ext4", "/dev/sdb1"), {}, "D: 3 /data ext4\n"}),
    testing::LabelName());

TEST(DrivesFromMountInfo, NothingPastZ) {
  std::string mountInfo = kRoot;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/mnt/%02d", i);
    mountInfo += Mount(10 + i, "8:" + std::to_string(100 + i), "/", name, "ext4", "/dev/sdx" + std::to_string(i));
  }
  std::vector<Drive> drives = DrivesFromMountInfo(mountInfo, FakeProbes{}.Probes());
  ASSERT_EQ(drives.size(), 24u);  // C: to Z:
  EXPECT_EQ(drives.front().letter, 'C');
  EXPECT_EQ(drives[1].mountPoint, "/mnt/00");
  EXPECT_EQ(drives.back().letter, 'Z');
  EXPECT_EQ(drives.back().mountPoint, "/mnt/22");
}

TEST(DrivesFromMountInfo, AMountPointThatIsNoFolderLeavesItsLetterToTheNext) {
  std::string mountInfo = kRoot + Mount(2, "8:17", "/", "/a", "ext4", "/dev/sdb1") +
                          Mount(3, "8:33", "/", "/b", "ext4", "/dev/sdc1");
  FakeProbes probes{{"/a"}, {}};
  EXPECT_EQ(Describe(DrivesFromMountInfo(mountInfo, probes.Probes())), "C: 3 / ext4\nD: 3 /b ext4\n");
}

TEST(DrivesFromMountInfo, ThisMachinesOwnTableHasTheRootAsC) {
  std::ifstream file("/proc/self/mountinfo");
  std::string mountInfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Drive> drives = DrivesFromMountInfo(
      mountInfo, {[](const std::string&) { return true; }, [](const std::string&) { return false; }});
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front().letter, 'C');
  EXPECT_EQ(drives.front().mountPoint, "/");
}

}  // namespace
}  // namespace driftmark
