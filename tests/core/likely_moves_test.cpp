// A deleted file and a new file alike in size and times are paired as one moved or renamed
// file where nothing else fits either of them, and never where a guess would be needed.
#include "report/likely_moves.h"

#include <gtest/gtest.h>

#include "report/report_reader.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/memory_input.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::Join;
using testing::Lines;
using testing::Section;

// Twenty spaces put an entry's detail lines to the right of its path, which starts at the left
// edge of the report.
const std::string kIndent(20, ' ');

// A file of a report: its path, size and last-write time.
struct File {
  // With only a path given, the defaults make any two files equal in size and last-write time, so
  // a case spells out just the value by which its files differ.
  std::string path;
  int size = 512;
  std::string writtenTime = "14:30:5:0";  // on 19-6-2003
};

// An entry becomes five lines: the path, three detail lines and an empty one that closes it. The
// creation time is the same for all, so it can neither help nor hinder a pairing.
Lines NewEntries(const std::vector<File>& files) {
  Lines lines;
  for (const File& file : files)
    lines = Join({lines,
                  {file.path, kIndent + "File Size: " + std::to_string(file.size) + " [-----A---]",
                   kIndent + "Creation Date: 5-1-2003 Creation Time: 9:7:3:120",
                   kIndent + "Last Modified Date: 19-6-2003 Last Modified Time: " + file.writtenTime, ""}});
  return lines;
}

// Deleted entries are worded differently from new ones: spaces follow the size and creation lines,
// and the last label is "Modified Date", not "Last Modified Date". The reader must take both forms
// to the same time before a pair can match.
Lines DeletedEntries(const std::vector<File>& files) {
  Lines lines;
  for (const File& file : files)
    lines = Join({lines,
                  {file.path, kIndent + "File Size: " + std::to_string(file.size) + " [-----A---] ",
                   kIndent + "Creation Date: 5-1-2003 Creation Time: 9:7:3:120 ", kIndent + "Modified Date: 19-6-2003 Modified Time: " + file.writtenTime,
                   ""}});
  return lines;
}

// The expected pairs are compared as a vector, so their order counts as well as their text.
struct MoveCase {
  const char* label;
  std::vector<File> added;
  std::vector<File> deleted;
  std::vector<std::string> expected;  // "old -> new", with "(renamed)" for a rename
};

class LikelyMovesTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(LikelyMovesTest, PairsOnlyWhereOneFits) {
  const MoveCase& param = GetParam();
  std::string text;
  // The report is built as lines and given CRLF endings here, so the test goes through the real
  // reader instead of filling an index by hand.
  for (const std::string& line : Join({{"---", "Report of Changes on C:\\ as at 1/1/2004 compared against \"s\"", "---"},
                                       Section("New Files", NewEntries(param.added)),
                                       Section("Deleted Files/Directories", DeletedEntries(param.deleted))}))
    text += line + "\r\n";
  ReportIndex index = ReadReport(std::make_unique<testing::MemoryInput>(text), "report.txt");
  std::vector<std::string> found;
  // A move holds positions in index.entries, not paths, so each side is looked up in the same
  // index before it is printed.
  for (const LikelyMove& move : FindLikelyMoves(index))
    found.push_back(std::string(index.PathOf(index.entries[move.deleted])) + " -> " +
                    std::string(index.PathOf(index.entries[move.added])) + (move.renamed ? " (renamed)" : ""));
  EXPECT_EQ(found, param.expected);
}

// Equal size and time are not enough: the name or the folder must also be the same, so a\x.txt and
// b\y.txt stay apart. One deleted file that fits two new ones, or the reverse, gives no pair at
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases, LikelyMovesTest,
    ::testing::Values(
        MoveCase{"a true move", {{"C:\\b\\x.txt"}}, {{"C:\\a\\x.txt"}}, {"C:\\a\\x.txt -> C:\\b\\x.txt"}},
        MoveCase{"a rename", {{"C:\\a\\y.txt"}}, {{"C:\\a\\x.txt"}}, {"C:\\a\\x.txt -> C:\\a\\y.txt (renamed)"}},
        MoveCase{"two identical candidates", {{"C:\\b\\x.txt"}, {"C:\\c\\x.txt"}}, {{"C:\\a\\x.txt"}}, {}},
        MoveCase{"a new name in the old folder and the old name elsewhere",
                 {{"C:\\a\\y.txt"}, {"C:\\b\\x.txt"}}, {{"C:\\a\\x.txt"}}, {}},
        MoveCase{"two deleted files that fit one new file", {{"C:\\c\\x.txt"}}, {{"C:\\a\\x.txt"}, {"C:\\b\\x.txt"}}, {}},
        MoveCase{"a copy left in place", {{"C:\\b\\x.txt"}}, {}, {}},
        MoveCase{"another size", {{"C:\\b\\x.txt", 513}}, {{"C:\\a\\x.txt"}}, {}},
        MoveCase{"another last-write time", {{"C:\\b\\x.txt", 512, "14:30:5:1"}},
                 {{"C:\\a\\x.txt"}}, {}},
        MoveCase{"another name in another folder", {{"C:\\b\\y.txt"}}, {{"C:\\a\\x.txt"}}, {}},
        MoveCase{"two moves side by side",
                 {{"C:\\b\\x.txt"}, {"C:\\b\\z.txt", 7}},
                 {{"C:\\a\\x.txt"}, {"C:\\a\\z.txt", 7}},
                 {"C:\\a\\x.txt -> C:\\b\\x.txt", "C:\\a\\z.txt -> C:\\b\\z.txt"}}));

}  // namespace
}  // namespace driftmark
