#include "platform/drive_letters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/letter_table.h"
#include "support/case_names.h"
#include "support/fake_mounts.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::Letters;

constexpr std::int64_t kNow = 2000;

// A mounted file system as the letter rules see it; a UUID of "" is none.
Drive Disk(const std::string& mountPoint, const std::string& uuid, const std::string& source = "/dev/sdx",
           const std::string& type = "ext4", const std::string& root = "/") {
  Drive drive;
  drive.letter = 0;
  drive.mountPoint = mountPoint;
  drive.fileSystem = type;
  drive.fileSystemRoot = root;
  drive.source = source;
  drive.uuid = uuid;
  return drive;
}

const Drive kRootDisk = Disk("/", "", "/dev/sda1");

// The table's records without its opening comment, one a line, LF-ended.
std::string Records(const std::optional<std::string>& table) {
  if (!table) return "(left alone)";
  std::string records;
  for (const LetterRecord& record : ReadLetterTable(*table)) {
    records += std::string(1, record.letter) + ":";
    for (const std::string& word : record.identity) records += " " + word;
    for (const std::string& word : record.place) records.append(" ").append(word);
    records.append(" ").append(std::to_string(record.lastSeen)).append("\n");
  }
  return records;
}

// The recorded table: every letter from D: to Z: held by a disk away since the time given,
// but for the ones listed.
std::string FullTable(std::int64_t seen, const std::string& exceptions = "") {
  std::string table;
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    table += std::string(1, letter) + ": uuid away-" + std::string(1, letter) + " / " +
             (exceptions.find(letter) == std::string::npos ? std::to_string(seen) : "900") + "\n";
  return table;
}

// The records of FullTable(1500, "M") once a new disk /mnt/new has taken the letter given.
std::string FullRecordsWithNewDiskAt(char taken) {
  std::string records;
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    records += std::string(1, letter) + ": uuid " +
               (letter == taken ? "n-1 / /dev/sdx /mnt/new 2000"
                                : "away-" + std::string(1, letter) + " / " + (letter == 'M' ? "900" : "1500")) +
               "\n";
  return records;
}

struct LetterCase {
  const char* label;
  std::optional<std::string> recorded;
  std::vector<Drive> mounted;  // in today's order
  std::string letters;
  std::string records;  // what is recorded: the new table's records, or "(left alone)"
  std::string notes = "";  // one a line
  std::string lettersWithFiles = kDriveLetters;  // those that name a snapshot or report
};

class AssignDriveLettersTest : public ::testing::TestWithParam<LetterCase> {};

TEST_P(AssignDriveLettersTest, KeepsEachFileSystemsLetter) {
  const LetterCase& c = GetParam();
  LetterAssignment assignment = AssignDriveLetters(c.recorded, c.mounted, kNow, c.lettersWithFiles);
  EXPECT_EQ(Letters(assignment.drives), c.letters) << c.label;
  EXPECT_EQ(Records(assignment.tableText), c.records) << c.label;
  EXPECT_EQ(assignment.damage, "") << c.label;
  std::string notes;
  for (const std::string& note : assignment.notes) notes += note + "\n";
  EXPECT_EQ(notes, c.notes) << c.label;
}

// A disk and its block copy: one UUID, another device.
const Drive kDisk = Disk("/mnt/disk", "u-1", "/dev/sdb1");
const Drive kCopyBefore = Disk("/mnt/copy", "u-1", "/dev/sdc1");   // sorts before the disk
const Drive kCopyAfter = Disk("/mnt/later", "u-1", "/dev/sdc1");   // sorts after it
constexpr const char* kDiskRecord = "D: uuid u-1 / /dev/sdb1 /mnt/disk 1000\r\n";

std::string SharedUuidNote(const std::string& first, const std::string& second) {
  return first + " and " + second +
         " carry one UUID (u-1), as a disk and its block copy do: the letter table tells them apart only by "
         "source and mount point, and takes one mounted elsewhere for a new drive\n";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AssignDriveLettersTest,
    ::testing::Values(
        LetterCase{"a first start gives today's letters",
                   std::nullopt,
                   {kRootDisk, Disk("/home", "h-1", "/dev/sdb1"), Disk("/mnt/b", "b-1", "/dev/sdc1"),
                    Disk("/srv", "", "server:/export", "nfs4")},
                   "C:\\ /\nD:\\ /home\nE:\\ /mnt/b\nF:\\ /srv\n",
                   "D: uuid h-1 / /dev/sdb1 /home 2000\nE: uuid b-1 / /dev/sdc1 /mnt/b 2000\n"
                   "F: source server:/export nfs4 / 2000\n"},
        LetterCase{"a new disk takes the lowest free letter and moves no other",
                   "D: uuid h-1 / 1000\r\nE: uuid b-1 / 1000\r\n",
                   {kRootDisk, Disk("/home", "h-1"), Disk("/mnt/a", "a-1"), Disk("/mnt/b", "b-1")},
                   "C:\\ /\nD:\\ /home\nE:\\ /mnt/b\nF:\\ /mnt/a\n",
                   "D: uuid h-1 / /dev/sdx /home 2000\nE: uuid b-1 / /dev/sdx /mnt/b 2000\n"
                   "F: uuid a-1 / /dev/sdx /mnt/a 2000\n"},
        LetterCase{"a disk that is away keeps its letter, and no newcomer takes it",
                   "D: uuid h-1 / 1000\r\nE: uuid b-1 / 1000\r\n",
                   {kRootDisk, Disk("/mnt/b", "b-1"), Disk("/mnt/c", "c-1")},
                   "C:\\ /\nE:\\ /mnt/b\nF:\\ /mnt/c\n",
                   "D: uuid h-1 / 1000\nE: uuid b-1 / /dev/sdx /mnt/b 2000\nF: uuid c-1 / /dev/sdx /mnt/c 2000\n"},
        LetterCase{"a disk back at another mount point and device has its letter back",
                   "D: uuid h-1 / /dev/sdb1 /home 1000\r\nE: uuid b-1 / /dev/sdc1 /mnt/b 2000\r\n"
                   "F: uuid c-1 / 2000\r\n",
                   {kRootDisk, Disk("/media/stick", "h-1", "/dev/sdd1"), Disk("/mnt/b", "b-1", "/dev/sdc1")},
                   "C:\\ /\nD:\\ /media/stick\nE:\\ /mnt/b\n",
                   "D: uuid h-1 / /dev/sdd1 /media/stick 2000\nE: uuid b-1 / /dev/sdc1 /mnt/b 2000\n"
                   "F: uuid c-1 / 2000\n"},
        LetterCase{"another disk under the same mount point is a new drive",
                   "D: uuid a-1 / /dev/sdb1 /mnt/a 1000\r\n",
                   {kRootDisk, Disk("/mnt/a", "x-9", "/dev/sdb1")},
                   "C:\\ /\nE:\\ /mnt/a\n",
                   "D: uuid a-1 / /dev/sdb1 /mnt/a 1000\nE: uuid x-9 / /dev/sdb1 /mnt/a 2000\n"},
        LetterCase{"a disk with a UUID on the device of a disk without one is a new drive",
                   "D: source /dev/loop0 ext4 / 1000\r\n",
                   {kRootDisk, Disk("/mnt/a", "u-2", "/dev/loop0")},
                   "C:\\ /\nE:\\ /mnt/a\n",
                   "D: source /dev/loop0 ext4 / 1000\nE: uuid u-2 / /dev/loop0 /mnt/a 2000\n"},
        LetterCase{"a disk without a UUID on the device of a recorded disk with one is a new drive",
                   "D: uuid u-2 / /dev/loop0 /mnt/a 1000\r\n",
                   {kRootDisk, Disk("/mnt/a", "", "/dev/loop0")},
                   "C:\\ /\nE:\\ /mnt/a\n",
                   "D: uuid u-2 / /dev/loop0 /mnt/a 1000\nE: source /dev/loop0 ext4 / 2000\n"},
        LetterCase{"past Z: the letter of the disk seen least recently, the lowest of equals",
                   FullTable(1500, "KM"),
                   {kRootDisk, Disk("/mnt/new", "n-1")},
                   "C:\\ /\nK:\\ /mnt/new\n",
                   FullRecordsWithNewDiskAt('K')},
        LetterCase{"subvolumes of one file system keep letters of their own",
                   "D: uuid fs-1 /@data 1000\r\n",
                   {kRootDisk, Disk("/home", "fs-1", "/dev/sdb1", "btrfs", "/@home"),
                    Disk("/srv/data", "fs-1", "/dev/sdb1", "btrfs", "/@data")},
                   "C:\\ /\nD:\\ /srv/data\nE:\\ /home\n",
                   "D: uuid fs-1 /@data /dev/sdb1 /srv/data 2000\nE: uuid fs-1 /@home /dev/sdb1 /home 2000\n"},
        LetterCase{"a copy mounted where it sorts first leaves the disk its letter",
                   kDiskRecord,
                   {kRootDisk, kCopyBefore, kDisk},
                   "C:\\ /\nD:\\ /mnt/disk\nE:\\ /mnt/copy\n",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 2000\nE: uuid u-1 / /dev/sdc1 /mnt/copy 2000\n",
                   SharedUuidNote("D:\\ (/mnt/disk, /dev/sdb1)", "E:\\ (/mnt/copy, /dev/sdc1)")},
        LetterCase{"a copy mounted where it sorts last leaves the disk its letter",
                   kDiskRecord,
                   {kRootDisk, kDisk, kCopyAfter},
                   "C:\\ /\nD:\\ /mnt/disk\nE:\\ /mnt/later\n",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 2000\nE: uuid u-1 / /dev/sdc1 /mnt/later 2000\n",
                   SharedUuidNote("D:\\ (/mnt/disk, /dev/sdb1)", "E:\\ (/mnt/later, /dev/sdc1)")},
        LetterCase{"a disk attached again on another node beside its copy keeps its letter by its mount point",
                   kDiskRecord,
                   {kRootDisk, kCopyBefore, Disk("/mnt/disk", "u-1", "/dev/sdd1")},
                   "C:\\ /\nD:\\ /mnt/disk\nE:\\ /mnt/copy\n",
                   "D: uuid u-1 / /dev/sdd1 /mnt/disk 2000\nE: uuid u-1 / /dev/sdc1 /mnt/copy 2000\n",
                   SharedUuidNote("D:\\ (/mnt/disk, /dev/sdd1)", "E:\\ (/mnt/copy, /dev/sdc1)")},
        LetterCase{"a disk and its copy, both recorded, keep their letters",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 1000\r\nE: uuid u-1 / /dev/sdc1 /mnt/copy 1000\r\n",
                   {kRootDisk, kCopyBefore, kDisk},
                   "C:\\ /\nD:\\ /mnt/disk\nE:\\ /mnt/copy\n",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 2000\nE: uuid u-1 / /dev/sdc1 /mnt/copy 2000\n",
                   SharedUuidNote("D:\\ (/mnt/disk, /dev/sdb1)", "E:\\ (/mnt/copy, /dev/sdc1)")},
        LetterCase{"a disk and its copy never recorded take today's letters, copy first",
                   std::nullopt,
                   {kRootDisk, kCopyBefore, kDisk},
                   "C:\\ /\nD:\\ /mnt/copy\nE:\\ /mnt/disk\n",
                   "D: uuid u-1 / /dev/sdc1 /mnt/copy 2000\nE: uuid u-1 / /dev/sdb1 /mnt/disk 2000\n",
                   SharedUuidNote("D:\\ (/mnt/copy, /dev/sdc1)", "E:\\ (/mnt/disk, /dev/sdb1)")},
        LetterCase{"a disk and its copy never recorded take today's letters, disk first",
                   std::nullopt,
                   {kRootDisk, kDisk, kCopyAfter},
                   "C:\\ /\nD:\\ /mnt/disk\nE:\\ /mnt/later\n",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 2000\nE: uuid u-1 / /dev/sdc1 /mnt/later 2000\n",
                   SharedUuidNote("D:\\ (/mnt/disk, /dev/sdb1)", "E:\\ (/mnt/later, /dev/sdc1)")},
        LetterCase{"a disk recorded before places were kept, mounted alone, keeps its letter",
                   "D: uuid u-1 / 1000\r\n",
                   {kRootDisk, kCopyBefore},
                   "C:\\ /\nD:\\ /mnt/copy\n",
                   "D: uuid u-1 / /dev/sdc1 /mnt/copy 2000\n"},
        LetterCase{"a disk recorded before places were kept, mounted with its copy, cannot be told",
                   "D: uuid u-1 / 1000\r\n",
                   {kRootDisk, kCopyBefore, kDisk},
                   "C:\\ /\nE:\\ /mnt/copy\nF:\\ /mnt/disk\n",
                   "D: uuid u-1 / 1000\nE: uuid u-1 / /dev/sdc1 /mnt/copy 2000\nF: uuid u-1 / /dev/sdb1 /mnt/disk 2000\n",
                   SharedUuidNote("E:\\ (/mnt/copy, /dev/sdc1)", "F:\\ (/mnt/disk, /dev/sdb1)")},
        LetterCase{"a disk and its copy recorded the earlier way, the copy by its source, cannot be told",
                   "D: uuid u-1 / 1000\r\nE: source /dev/sdc1 ext4 / 1000\r\n",
                   {kRootDisk, kCopyBefore, kDisk},
                   "C:\\ /\nF:\\ /mnt/copy\nG:\\ /mnt/disk\n",
                   "D: uuid u-1 / 1000\nE: source /dev/sdc1 ext4 / 1000\nF: uuid u-1 / /dev/sdc1 /mnt/copy 2000\n"
                   "G: uuid u-1 / /dev/sdb1 /mnt/disk 2000\n",
                   SharedUuidNote("F:\\ (/mnt/copy, /dev/sdc1)", "G:\\ (/mnt/disk, /dev/sdb1)")},
        LetterCase{"of a disk and its copy, one found at neither recorded place is a new drive",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 1000\r\nE: uuid u-1 / /dev/sdc1 /mnt/copy 1000\r\n",
                   {kRootDisk, Disk("/media/stick", "u-1", "/dev/sdd1")},
                   "C:\\ /\nF:\\ /media/stick\n",
                   "D: uuid u-1 / /dev/sdb1 /mnt/disk 1000\nE: uuid u-1 / /dev/sdc1 /mnt/copy 1000\n"
                   "F: uuid u-1 / /dev/sdd1 /media/stick 2000\n"},
        LetterCase{"a disk away whose letter names no snapshot or report leaves its letter free",
                   "D: uuid h-1 / 1000\r\nE: uuid b-1 / 1000\r\nF: uuid s-1 / 1000\r\nG: uuid k-1 / 1000\r\n",
                   {kRootDisk, Disk("/mnt/b", "b-1"), Disk("/mnt/c", "c-1")},
                   "C:\\ /\nD:\\ /mnt/c\nE:\\ /mnt/b\n",
                   "D: uuid c-1 / /dev/sdx /mnt/c 2000\nE: uuid b-1 / /dev/sdx /mnt/b 2000\nG: uuid k-1 / 1000\n",
                   "",
                   "G"},
        LetterCase{"past Z:, a letter that names no file is free before the disk seen least recently loses its",
                   FullTable(1500, "M"),
                   {kRootDisk, Disk("/mnt/new", "n-1")},
                   "C:\\ /\nR:\\ /mnt/new\n",
                   FullRecordsWithNewDiskAt('R'),
                   "",
                   "DEFGHIJKLMNOPQSTUVWXYZ"},
        LetterCase{"blanks and backslashes are read back from their escapes, LF line ends too",
                   "# a comment\n\nD: source server:/my\\040share\\134x nfs4 / 1000\n",
                   {kRootDisk, Disk("/mnt/a b", "a-1"), Disk("/net", "", "server:/my share\\x", "nfs4")},
                   "C:\\ /\nD:\\ /net\nE:\\ /mnt/a b\n",
                   "D: source server:/my share\\x nfs4 / 2000\nE: uuid a-1 / /dev/sdx /mnt/a b 2000\n"}),
    testing::LabelName());

TEST(AssignDriveLetters, EveryLetterMountedLeavesANewDiskWithoutOne) {
  std::vector<Drive> mounted{kRootDisk};
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    mounted.push_back(Disk("/mnt/" + std::string(1, letter), "away-" + std::string(1, letter)));
  mounted.push_back(Disk("/mnt/zz", "one-too-many"));
  LetterAssignment assignment = AssignDriveLetters(FullTable(1500), mounted, kNow);
  ASSERT_EQ(assignment.drives.size(), 24u);
  EXPECT_EQ(assignment.drives.back().mountPoint, "/mnt/Z");
  EXPECT_EQ(Records(assignment.tableText).find("one-too-many"), std::string::npos);
}

struct DamageCase {
  const char* label;
  std::string recorded;
  std::string damage;
};

class DamagedLetterTableTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLetterTableTest, GivesTodaysLettersAndLeavesTheTableAlone) {
  const DamageCase& c = GetParam();
  LetterAssignment assignment =
      AssignDriveLetters(c.recorded, {kRootDisk, Disk("/mnt/a", "a-1"), Disk("/mnt/b", "b-1")}, kNow);
  EXPECT_EQ(Letters(assignment.drives), "C:\\ /\nD:\\ /mnt/a\nE:\\ /mnt/b\n") << c.label;
  EXPECT_FALSE(assignment.tableText) << c.label;
  EXPECT_EQ(assignment.damage, c.damage) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedLetterTableTest,
    ::testing::Values(
        DamageCase{"a line of other text", "# fine\r\nE: uuid b-1 / 1000\r\nhello there\r\n",
                   "line 3: no letter from D: to Z: starts it"},
        DamageCase{"binary bytes", std::string("\0\xff\x13 abc", 7), "line 1: it holds a NUL byte"},
        DamageCase{"the root's letter", "C: uuid b-1 / 1000\n", "line 1: no letter from D: to Z: starts it"},
        DamageCase{"no time", "E: uuid b-1 /\n", "line 1: no time ends it"},
        DamageCase{"a time that is no number", "E: uuid b-1 / 12:30\n", "line 1: no time ends it"},
        DamageCase{"a kind of name not known", "E: label DATA / 1000\n",
                   "line 1: the file system is not named by a UUID or a source"},
        DamageCase{"a word too many", "E: uuid b-1 / extra 1000\n",
                   "line 1: the file system is not named by a UUID or a source"},
        DamageCase{"a place of one word", "E: uuid b-1 / /dev/sdb1 1000\n",
                   "line 1: the file system is not named by a UUID or a source"},
        DamageCase{"a place after a source", "E: source /dev/sdb1 ext4 / /dev/sdb1 /mnt/b 1000\n",
                   "line 1: the file system is not named by a UUID or a source"},
        DamageCase{"a letter given twice", "E: uuid b-1 / 1000\nE: uuid a-1 / 1000\n",
                   "line 2: its letter was given before"},
        DamageCase{"a file system named twice", "E: uuid b-1 / 1000\nF: uuid b-1 / 1000\n",
                   "line 2: its file system was named before"},
        DamageCase{"one UUID named twice at one place",
                   "E: uuid b-1 / /dev/sdb1 /mnt/b 1000\nF: uuid b-1 / /dev/sdb1 /mnt/b 1000\n",
                   "line 2: its file system was named before"},
        DamageCase{"a NUL in a word", std::string("E: uuid b-1\0x / 1000\n", 21), "line 1: it holds a NUL byte"}),
    testing::LabelName());

TEST(LetterTable, ReadsBackWhatItWritesWhateverTheNamesHold) {
  std::vector<LetterRecord> records{
      {'D', {"source", "srv:/a b\tc\nd\\e\rf", "nfs4", "/x y"}, {}, 1718807405},
      {'E', {"uuid", "u-1", "/"}, {"/dev/sdb1", "/mnt/a b"}, 7},
      {'Q', {"uuid", "3f2a6c1e-0d4b-4c59-9a51-1c0e2f7a9b10", "/@home"}, {}, -5},
  };
  std::string text = LetterTableText(records);
  EXPECT_EQ(ReadLetterTable(text), records);
  EXPECT_NE(text.find("D: source srv:/a\\040b\\011c\\012d\\134e\rf nfs4 /x\\040y 1718807405\r\n"), std::string::npos);
  EXPECT_NE(text.find("E: uuid u-1 / /dev/sdb1 /mnt/a\\040b 7\r\n"), std::string::npos);
  EXPECT_EQ(text.rfind("# ", 0), 0u);  // it says what it is
}

// A letter whose record's file system is mounted now is that drive's alone. One network share
// mounted at two places is one file system by its source and type: the first mount point
// has its letter, and the other no letter of its own, nor a second record.
const Drive kShareAtA = Disk("/mnt/a", "", "server:/export", "nfs4");
const Drive kShareAtB = Disk("/mnt/b", "", "server:/export", "nfs4");

INSTANTIATE_TEST_SUITE_P(
    MountedTwice, AssignDriveLettersTest,
    ::testing::Values(LetterCase{"a recorded share mounted at two places keeps one letter",
                                 "D: source server:/export nfs4 / 1000\r\n",
                                 {kRootDisk, kShareAtA, kShareAtB},
                                 "C:\\ /\nD:\\ /mnt/a\n",
                                 "D: source server:/export nfs4 / 2000\n"},
                      LetterCase{"a share first seen at two places takes one letter",
                                 std::nullopt,
                                 {kRootDisk, kShareAtA, kShareAtB},
                                 "C:\\ /\nD:\\ /mnt/a\n",
                                 "D: source server:/export nfs4 / 2000\n"},
                      LetterCase{"a share at two places beside a disk leaves the disk its letter",
                                 "D: source server:/export nfs4 / 1000\r\nE: uuid b-1 / 1000\r\n",
                                 {kRootDisk, kShareAtA, Disk("/mnt/disk", "b-1"), kShareAtB},
                                 "C:\\ /\nD:\\ /mnt/a\nE:\\ /mnt/disk\n",
                                 "D: source server:/export nfs4 / 2000\nE: uuid b-1 / /dev/sdx /mnt/disk 2000\n"}),
    testing::LabelName());

}  // namespace
}  // namespace driftmark
