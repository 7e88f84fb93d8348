/*
 * Checks, by cases with known answers, how a snapshot's text is taken apart: which lines name a
 * file or folder, which tokens a details line holds, which drive the third line records, and what
 * a file's first lines read as. The first three work on a line given as text; only the last opens
 * files, on a drive C made from a temporary folder. Each function is tested by itself, without a
 * snapshot being taken. The comparisons are exact, with letter case and trailing blanks included.
 */
#include "snapshot/snapshot_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/case_names.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::LabelName;

const char kDetails[] = "FS: 512 [-R---A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0";

struct ClassifyCase {
  const char* label;
  const char* line;
  EntryKind kind;
  const char* path;
};

class ClassifyLineTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyLineTest, TellsTheEntryAndItsPath) {
  const ClassifyCase& c = GetParam();
  // A marker value, to tell a line that leaves path alone from one that sets it: "File: " with
  // nothing behind it must make path empty, while a line that is no entry must not touch it.
  std::string_view path = "untouched";
  EXPECT_EQ(ClassifyLine(c.line, path), c.kind) << c.label;
  EXPECT_EQ(path, c.path) << c.label;
}

// A label counts only at the very start of the line, in its exact letters and with the blank after
// the colon. What follows is the path unchanged, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyLineTest,
    ::testing::Values(ClassifyCase{"file", "File: C:\\a\\b.txt", EntryKind::kFile, "C:\\a\\b.txt"},
                      ClassifyCase{"file with blanks", "File: C:\\a b\\ c ", EntryKind::kFile, "C:\\a b\\ c "},
                      ClassifyCase{"file without a path", "File: ", EntryKind::kFile, ""},
                      ClassifyCase{"root folder", "Directory: C:\\", EntryKind::kFolder, "C:\\"},
                      ClassifyCase{"folder", "Directory: C:\\Windows\\", EntryKind::kFolder, "C:\\Windows\\"},
                      ClassifyCase{"folder without a path", "Directory: ", EntryKind::kFolder, ""},
                      ClassifyCase{"used bytes", "1234567", EntryKind::kNone, "untouched"},
                      ClassifyCase{"empty line", "", EntryKind::kNone, "untouched"},
                      ClassifyCase{"details line", kDetails, EntryKind::kNone, "untouched"},
                      ClassifyCase{"no blank after the colon", "File:C:\\a", EntryKind::kNone, "untouched"},
                      ClassifyCase{"small letters", "file: C:\\a", EntryKind::kNone, "untouched"},
                      ClassifyCase{"leading blank", " File: C:\\a", EntryKind::kNone, "untouched"},
                      ClassifyCase{"cut-off label", "Directory:", EntryKind::kNone, "untouched"},
                      ClassifyCase{"Files label", "Files: C:\\a", EntryKind::kNone, "untouched"}),
    LabelName());

TEST(StoredTokens, EachTokenButTheLastKeepsItsTrailingBlank) {
  StoredDetails stored = StoredTokens(kDetails);
  EXPECT_EQ(stored.size, "512 ");
  EXPECT_EQ(stored.attributes, "[-R---A---] ");
  EXPECT_EQ(stored.creationDate, "5-1-2003 ");
  EXPECT_EQ(stored.creationTime, "9:7:3:120 ");
  EXPECT_EQ(stored.lastWriteDate, "19-6-2003 ");
  EXPECT_EQ(stored.lastWriteTime, "14:30:5:0");
}

TEST(StoredTokens, TokensThatALineLacksAreEmpty) {
  StoredDetails empty = StoredTokens("");
  EXPECT_EQ(empty.size, "");
  EXPECT_EQ(empty.attributes, "");
  EXPECT_EQ(empty.creationDate, "");
  EXPECT_EQ(empty.creationTime, "");
  EXPECT_EQ(empty.lastWriteDate, "");
  EXPECT_EQ(empty.lastWriteTime, "");

  // This line ends right behind the date, without a blank, yet the date comes back with one. The
  // blank thus depends on the token's place before the last, and not on the line holding it.
  StoredDetails cut = StoredTokens("FS: 7 [-----A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003");
  EXPECT_EQ(cut.size, "7 ");
  EXPECT_EQ(cut.creationTime, "9:7:3:120 ");
  EXPECT_EQ(cut.lastWriteDate, "19-6-2003 ");
  EXPECT_EQ(cut.lastWriteTime, "");
}

TEST(StoredTokens, ALargeSizeIsOneToken) {
  // The size is 2 to the power of 64, minus 1. Tokens stay text, so its twenty digits come through
  // without a conversion that could overflow.
  StoredDetails stored =
      StoredTokens("FS: 18446744073709551615 [N--------] CD: 31-12-1969 CDTime: 23:59:59:250 MD: 1-1-2003 MDTime: 0:0:0:0");
  EXPECT_EQ(stored.size, "18446744073709551615 ");
  EXPECT_EQ(stored.attributes, "[N--------] ");
  EXPECT_EQ(stored.creationDate, "31-12-1969 ");
  EXPECT_EQ(stored.creationTime, "23:59:59:250 ");
  EXPECT_EQ(stored.lastWriteDate, "1-1-2003 ");
  EXPECT_EQ(stored.lastWriteTime, "0:0:0:0");
}

struct DriveCase {
  const char* label;
  const char* thirdLine;
  const char* drivePath;
  bool records;
  const char* root;  // DriveRootOf the line
};

class DriveOfSnapshotTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveOfSnapshotTest, LineThreeTellsTheDrive) {
  const DriveCase& c = GetParam();
  EXPECT_EQ(RecordsDrive(c.thirdLine, c.drivePath), c.records) << c.label;
  EXPECT_EQ(DriveRootOf(c.thirdLine), c.root) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    ThirdLines, DriveOfSnapshotTest,
    ::testing::Values(DriveCase{"same drive", "Directory: C:\\", "C:\\", true, "C:\\"},
                      DriveCase{"drive D", "Directory: D:\\", "D:\\", true, "D:\\"},
                      DriveCase{"another drive", "Directory: D:\\", "C:\\", false, "D:\\"},
                      DriveCase{"lowercase root not accepted", "Directory: D:\\", "d:\\", false, "D:\\"},
                      DriveCase{"lowercase line not accepted", "Directory: d:\\", "D:\\", false, "d:\\"},
                      DriveCase{"more after the root", "Directory: C:\\Windows\\", "C:\\", false, "ws\\"},
                      DriveCase{"trailing blank", "Directory: C:\\ ", "C:\\", false, ":\\ "},
                      DriveCase{"no label", "C:\\", "C:\\", false, "C:\\"},
                      DriveCase{"empty line", "", "C:\\", false, ""},
                      DriveCase{"short line", "C:", "C:\\", false, "C:"}),
    LabelName());

// A line is cut, and its rest skipped, only as far as the lines asked for can reach: what
// lies beyond reads as empty.
TEST(ReadFirstLines, ShortFilesReadAsEmptyLinesAndLongLinesAreCut) {
  testing::TempFolder drive;
  testing::TestPlatform platform;
  platform.AddDrive('C', drive.Path());
  drive.WriteFile("short.txt", "4096\r\n");
  drive.WriteFile("long.txt", std::string(15, '7') + "\r\n\r\nDirectory: C:\\\r\nFile: C:\\x\r\n");
  drive.WriteFile("longer.txt", std::string(100000, '7') + "\r\n\r\nDirectory: C:\\\r\nFile: C:\\x\r\n");
  drive.WriteFile("empty.txt", "");

  EXPECT_EQ(ReadFirstLines(platform.OpenFile("C:\\short.txt"), 3), (std::vector<std::string>{"4096", "", ""}));
  EXPECT_EQ(ReadFirstLines(platform.OpenFile("C:\\empty.txt"), 3), (std::vector<std::string>{"", "", ""}));
  // The first line's 15 digits are cut to ten and the other five skipped, so the next lines are
  // still found. The third is cut as well, and its first ten characters are just "Directory:".
  EXPECT_EQ(ReadFirstLines(platform.OpenFile("C:\\long.txt"), 3, 10),
            (std::vector<std::string>{"7777777777", "", "Directory:"}));
  // The end of 100000 digits lies far beyond what three lines of ten characters can reach, so the
  // two lines after it come back empty although the file has them.
  EXPECT_EQ(ReadFirstLines(platform.OpenFile("C:\\longer.txt"), 3, 10),
            (std::vector<std::string>{"7777777777", "", ""}));
}

}  // namespace
}  // namespace driftmark
