// The platform's own drive list, over a mount table that the test writes: letters kept in the
// letter table of the working folder, and the check before a scan.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drive_letters.h"
#include "platform/io_error.h"
#include "platform/letter_table.h"
#include "snapshot/drive_rules.h"
#include "support/expect_io_error.h"
#include "support/fake_machine.h"
#include "support/fifo_watchdog.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

using testing::ExpectIoError;
using testing::FakeMachine;
using testing::Letters;
using testing::MountLine;
using testing::ReadBytes;
using testing::TempFolder;

// Tests join these lines with + into a whole mount table, so a disk comes or goes by adding or
// leaving out its line. /mnt/a sorts before /mnt/b, so letters given by mount point order put
// kDiskA ahead of kDiskB.
const std::string kRoot = MountLine(1, "8:1", "/", "/", "ext4", "/dev/sda1");
const std::string kDiskA = MountLine(2, "8:17", "/", "/mnt/a", "ext4", "/dev/sdb1");
const std::string kDiskB = MountLine(3, "8:33", "/", "/mnt/b", "ext4", "/dev/sdc1");

// Every machine that a test arranges shares the one temporary folder, so the letter table written
// by one start is there for the next. Nothing else passes between two machines.
class MachineDrivesTest : public ::testing::Test {
 protected:
  MachineDrivesTest() { Arrange(machine); }

  // A start of the program on this machine.
  void Arrange(FakeMachine& platform) {
    // Called again for a second start, this names the same folder and leaves a table already in it
    // alone.
    platform.executableFolder = place.MakeFolder("build");
    // Both disks have their UUIDs here though just kDiskB is mounted at first, so a test can mount
    // kDiskA later by changing the mount table alone.
    platform.probes.uuids = {{"/dev/sdb1", "a-1"}, {"/dev/sdc1", "b-1"}};
    platform.mountTable = kRoot + kDiskB;
  }

  std::string TablePath() const { return place.Path() + "/build/" + kLetterTableName; }

  TempFolder place;
  FakeMachine machine;
};

TEST_F(MachineDrivesTest, AFirstStartRecordsTodaysLettersAndALaterDiskMovesNone) {
  // Taken before the first listing, so that the record's time can be bounded from both sides
  // without a fixed clock.
  std::int64_t before = std::time(nullptr);
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/b\n");
  std::vector<LetterRecord> records = ReadLetterTable(ReadBytes(TablePath()));
  // One record for two drives: the root's C: is not written to the table.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].letter, 'D');
  EXPECT_EQ(records[0].identity, (std::vector<std::string>{"uuid", "b-1", "/"}));
  EXPECT_GE(records[0].lastSeen, before);
  EXPECT_LE(records[0].lastSeen, std::time(nullptr));

  // Today's letters would give D: to /mnt/a, which sorts first.
  machine.mountTable = kRoot + kDiskA + kDiskB;
  // Drives() answers from the list made earlier, so a changed mount table shows there after a
  // refresh.
  machine.RefreshDrives();
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/b\nE:\\ /mnt/a\n");
  EXPECT_FALSE(machine.DriveLettersProblem());

  // With /mnt/b away, mount point order alone would give D: to /mnt/a. E: can come only from the
  // record that the first machine wrote.
  FakeMachine restarted;
  Arrange(restarted);
  restarted.mountTable = kRoot + kDiskA;
  EXPECT_EQ(Letters(restarted.Drives()), "C:\\ /\nE:\\ /mnt/a\n");
}

// A disk seen for a while, as a test's or an installer's is, leaves no letter taken once it is
// gone; one with a snapshot or a report keeps its letter while it is away, and has it back.
TEST_F(MachineDrivesTest, ADiskAwayKeepsItsLetterOnlyWhereASnapshotOrReportNamesIt) {
  const std::string kDiskC = MountLine(4, "8:49", "/", "/mnt/c", "ext4", "/dev/sdd1");
  machine.probes.uuids["/dev/sdd1"] = "c-1";
  struct {
    const char* label;
    std::string ownFile;  // in the working folder; none where empty
    // The letters with /mnt/a mounted and /mnt/b gone. Where no file holds D:, /mnt/a takes it;
    // where one does, /mnt/a gets E:.
    std::string lettersWhileAway;
    // The letters once both disks are mounted. A disk that lost D: comes back as E:, since /mnt/a
    // has D: by then.
    std::string lettersBack;
  } cases[] = {
      {"a short-lived disk", "", "C:\\ /\nD:\\ /mnt/a\n", "C:\\ /\nD:\\ /mnt/a\nE:\\ /mnt/b\n"},
      {"a disk with a snapshot", "Snapshots/Snap Of D on 18122026, 070000.txt", "C:\\ /\nE:\\ /mnt/a\n",
       "C:\\ /\nD:\\ /mnt/b\nE:\\ /mnt/a\n"},
      {"a disk with a report", "Reports/Changes Of D on 18122026, 070000 (2).txt", "C:\\ /\nE:\\ /mnt/a\n",
       "C:\\ /\nD:\\ /mnt/b\nE:\\ /mnt/a\n"},
      {"a disk whose letter only another kind of file names", "Snapshots/Changes Of D on 18122026, 070000.txt",
       "C:\\ /\nD:\\ /mnt/a\n", "C:\\ /\nD:\\ /mnt/a\nE:\\ /mnt/b\n"},
  };
  for (const auto& c : cases) {
    // The table and the snapshot or report of the case before would hold letters in this one;
    // Arrange makes the folder anew.
    std::filesystem::remove_all(place.Path() + "/build");
    FakeMachine platform;
    Arrange(platform);
    ASSERT_EQ(Letters(platform.Drives()), "C:\\ /\nD:\\ /mnt/b\n") << c.label;
    // Written while /mnt/b is still listed as D:, since the refresh after it leaves decides
    // whether the letter stays taken.
    if (!c.ownFile.empty()) place.WriteFile("build/" + c.ownFile);
    platform.mountTable = kRoot + kDiskA;
    platform.RefreshDrives();
    EXPECT_EQ(Letters(platform.Drives()), c.lettersWhileAway) << c.label;
    // /mnt/c, mounted for a while and gone, holds no letter either.
    platform.mountTable = kRoot + kDiskC;
    platform.RefreshDrives();
    platform.mountTable = kRoot + kDiskA + kDiskB;
    platform.RefreshDrives();
    EXPECT_EQ(Letters(platform.Drives()), c.lettersBack) << c.label;
    // A record left for /mnt/c would not show among the listed letters, as that disk is no longer
    // mounted, so the table's text is searched.
    std::string table = ReadBytes(TablePath());
    EXPECT_EQ(table.find("uuid c-1"), std::string::npos) << c.label << "\n" << table;
  }
}

// Saved rules are the disk's: another disk given its letter would take them.
TEST_F(MachineDrivesTest, ADiskAwayWithSavedRulesKeepsItsLetter) {
  ASSERT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/b\n");
  IgnoreRules rules;
  rules.Add("*.tmp");
  // No snapshot or report is written in this test, so the saved rules alone keep D: from /mnt/a.
  SaveDriveRules(machine, "D:\\", rules);
  machine.mountTable = kRoot + kDiskA;
  machine.RefreshDrives();
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nE:\\ /mnt/a\n");
}

// The table lies in the working folder, which lies on a drive whose letter the table keeps.
TEST_F(MachineDrivesTest, TheWorkingFolderIsFoundFirstAndThenNamedByTheKeptLetter) {
  // Today's letters would be D: for /aaa, which sorts first, and E: for the folder.
  machine.mountTable = kRoot + MountLine(2, "8:17", "/", place.Path(), "ext4", "/dev/sdb1") +
                       MountLine(4, "8:49", "/", "/aaa", "ext4", "/dev/sdd1");
  machine.probes.uuids["/dev/sdd1"] = "aaa-1";
  // The records run against mount point order: a-1, the disk holding the temporary folder, has D:,
  // and aaa-1 has E:.
  place.WriteFile(std::string("build/") + kLetterTableName, "D: uuid a-1 / 1\r\nE: uuid aaa-1 / 1\r\n");
  // Asked before any listing: the table can't be read until its folder is found, yet the folder's
  // name needs the letter from that table.
  EXPECT_EQ(machine.WorkingFolder(), "D:\\build");
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ " + place.Path() + "\nE:\\ /aaa\n");
}

TEST_F(MachineDrivesTest, ADamagedTableIsNamedWithTheReasonAndLeftAsItIs) {
  // The first record is well formed and gives D: to /mnt/b; the second ends in a word where the
  // time belongs.
  std::string damaged = "D: uuid b-1 / 1\r\nE: uuid a-1 / yesterday\r\n";
  place.WriteFile(std::string("build/") + kLetterTableName, damaged);
  machine.mountTable = kRoot + kDiskA + kDiskB;
  // One bad line sets the whole table aside: by its sound first record /mnt/b would be D:, but
  // here /mnt/a has it.
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/a\nE:\\ /mnt/b\n");
  EXPECT_EQ(machine.DriveLettersProblem(),
            TablePath() + ": line 2: no time ends it; until it is mended or removed, drives have the letters of "
                          "their mount points' order");
  EXPECT_EQ(machine.DriveLetterNotice().unusableTable, TablePath() + ": line 2: no time ends it");
  EXPECT_EQ(ReadBytes(TablePath()), damaged);
}

// A block copy of a disk, mounted where it sorts first, carries the disk's UUID.
TEST_F(MachineDrivesTest, DrivesWithOneUuidAreNamedWhileBothAreMounted) {
  machine.probes.uuids["/dev/sdd1"] = "b-1";
  // This listing records D: for /mnt/b before the copy appears, which lets the table tell the two
  // apart later.
  ASSERT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/b\n");
  machine.mountTable = kRoot + MountLine(4, "8:49", "/", "/mnt/0copy", "ext4", "/dev/sdd1") + kDiskB;
  machine.RefreshDrives();
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/b\nE:\\ /mnt/0copy\n");
  std::string note =
      "D:\\ (/mnt/b, /dev/sdc1) and E:\\ (/mnt/0copy, /dev/sdd1) carry one UUID (b-1), as a disk and its block "
      "copy do: the letter table tells them apart only by source and mount point, and takes one mounted elsewhere "
      "for a new drive";
  EXPECT_EQ(machine.DriveLettersNote(), note);
  EXPECT_FALSE(machine.DriveLettersProblem()) << "a note, no failure";
  EXPECT_EQ(machine.DriveLetterNotice().notes, std::vector<std::string>{note});
  EXPECT_EQ(machine.DriveLetterNotice().unusableTable, "");

  // The note lasts as long as both are mounted and goes with the next refresh after one leaves.
  machine.mountTable = kRoot + kDiskB;
  machine.RefreshDrives();
  EXPECT_FALSE(machine.DriveLettersNote());
}

TEST_F(MachineDrivesTest, ATableThatCannotBeReadIsNamedWithTheReason) {
  struct {
    const char* label;
    void (*make)(const std::string& path);
    const char* reason;
  } cases[] = {
      {"a folder", [](const std::string& path) { mkdir(path.c_str(), 0755); }, "Is a directory"},
      {"a FIFO", testing::MakeFifo, "not a regular file"},
      {"larger than any table",
       [](const std::string& path) {
         // The unnamed stream creates an empty file and closes it at once; resizing then makes it
         // 2 MiB without writing any content.
         std::ofstream{path};
         std::filesystem::resize_file(path, 2 << 20);
       },
       "larger than such a file ever is"},
  };
  for (const auto& c : cases) {
    // The path may hold a folder, a FIFO or a file from the case before, and the next maker needs
    // it free.
    std::filesystem::remove_all(TablePath());
    c.make(TablePath());
    FakeMachine platform;
    Arrange(platform);
    // Opening a FIFO to read can block until a writer comes, so the first listing runs under a
    // watchdog.
    EXPECT_TRUE(testing::FinishesWithoutHanging({TablePath()}, [&] { platform.Drives(); })) << c.label;
    EXPECT_EQ(platform.DriveLettersProblem(),
              TablePath() + ": " + c.reason +
                  "; until it is mended or removed, drives have the letters of their mount points' order")
        << c.label;
    EXPECT_EQ(Letters(platform.Drives()), "C:\\ /\nD:\\ /mnt/b\n") << c.label;
  }
}

TEST_F(MachineDrivesTest, ATableThatCannotBeWrittenIsNamedAndTheLettersStillKept) {
  // E: differs from the D: that mount point order would give, so seeing it below proves that the
  // table was still read.
  std::string table = place.WriteFile(std::string("build/") + kLetterTableName, "E: uuid b-1 / 1\r\n");
  int descriptor = open(table.c_str(), O_RDONLY);
  int flags = 0;
  // Permission bits would not stop root from writing, but the immutable flag does. The comma
  // expression adds the flag to those just read, then sets them, so other flags survive.
  bool immutable = descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    if (descriptor >= 0) close(descriptor);
    GTEST_SKIP() << "cannot make a file immutable here (needs root and a file system that keeps the flag)";
  }
  // EXPECT, not ASSERT: a failure here must still reach the lines that clear the flag.
  EXPECT_EQ(Letters(machine.Drives()), "C:\\ /\nE:\\ /mnt/b\n");
  EXPECT_EQ(machine.DriveLettersProblem(),
            TablePath() + ": Operation not permitted; the letters of new drives are not recorded");
  // While the flag is set the file can't be deleted, so it is cleared before the temporary folder
  // is removed.
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
  close(descriptor);
}

TEST_F(MachineDrivesTest, ADriveGoneOrSilentSinceItWasListedIsNamedBeforeAScan) {
  ASSERT_EQ(Letters(machine.Drives()), "C:\\ /\nD:\\ /mnt/b\n");
  // /mnt/b is no folder of this machine: listed as mounted, it cannot answer.
  IoError silent = ExpectIoError([&] { machine.CheckDriveForScan("D:\\"); });
  EXPECT_EQ(silent.Path(), "D:\\ (/mnt/b)");
  EXPECT_EQ(silent.Reason(), "the drive does not tell its free space: No such file or directory");

  // No refresh follows: the check itself must notice that the mount table no longer agrees with
  // the drive as listed.
  machine.mountTable = kRoot + kDiskA;
  IoError gone = ExpectIoError([&] { machine.CheckDriveForScan("D:\\"); });
  EXPECT_EQ(gone.Path(), "D:\\ (/mnt/b)");
  EXPECT_EQ(gone.Reason(), "the drive's file system is no longer mounted there");

  // The mount point is the same, but the device is 8:65 where 8:33 was listed, so finding
  // something at /mnt/b is not enough to pass.
  machine.mountTable = kRoot + kDiskA + MountLine(5, "8:65", "/", "/mnt/b", "ext4", "/dev/sde1");
  IoError replaced = ExpectIoError([&] { machine.CheckDriveForScan("D:\\"); });
  EXPECT_EQ(replaced.Reason(), "another file system is mounted there now");

  // The root's line was the same in every table, and / does exist on the machine running the test,
  // so it can tell its free space.
  EXPECT_NO_THROW(machine.CheckDriveForScan("C:\\"));
}

}  // namespace
}  // namespace driftmark
