// A report reads back as what its writer wrote: the header, each section's entries with their
// old and new values, the closing parts, names of every byte; and a file that is no report,
// or one cut short or damaged, is refused with a message that names it and the line.
#include "report/report_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/io_error.h"
#include "platform/name_mapping.h"
#include "report/report_values.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/memory_input.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::FoldersNotCheckedPart;
using testing::IgnoreRulesPart;
using testing::Join;
using testing::Lines;
using testing::MemoryInput;
using testing::Section;
using testing::UnreadFoldersPart;
using testing::Utc;

const std::string kIndent(20, ' ');
const Lines kHeader = {std::string(75, '-'),
                       "Report of Changes on C:\\ as at 20/06/2003 compared against \"Snap Of C on 1962003, 143005.txt\"",
                       std::string(75, '-')};

// The last line gets its line end too, so a text built here counts as finished. A case that wants
// a cut-off last line has to cut bytes from the result.
std::string Text(const Lines& lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The default chunk is the largest size_t, so piece size sets no limit unless a test asks for one.
// The bytes come from memory; the path only serves messages, and BadReportTest expects to find it
// there.
ReportIndex Read(const std::string& text, std::size_t chunk = static_cast<std::size_t>(-1)) {
  return ReadReport(std::make_unique<MemoryInput>(text, chunk), "/reports/Changes.txt");
}

// A section is a run of neighbours in the one list of entries, given by first index and count; a
// count of 0 gives an empty result.
std::vector<std::string> PathsOf(const ReportIndex& index, ChangeKind kind) {
  std::vector<std::string> paths;
  const SectionRange& section = index.Section(kind);
  for (std::uint64_t i = section.first; i < section.first + section.count; ++i)
    paths.emplace_back(index.PathOf(index.entries[i]));
  return paths;
}

// The entries are numbered through all three sections: 0 and 1 are new, 2 and 3 modified, 4 and 5
// deleted, and the tests below rely on these numbers. The write time has a different label in each
// section ("Last Modified Date", "Old Modified Date" with "New Modified Date", "Modified Date"),
// and two of the deleted file's lines end in a blank, so the reader has to cope with both.
const Lines kWholeReport = Join({
    kHeader,
    Section("New Files", {"C:\\new\\", "", "C:\\new\\a.txt", kIndent + "File Size: 600 [-----A---]",
                          kIndent + "Creation Date: 5-1-2003 Creation Time: 9:7:3:120",
                          kIndent + "Last Modified Date: 20-6-2003 Last Modified Time: 8:0:1:500", ""}),
    Section("Modified Files",
            {"C:\\m.txt", kIndent + "Old File Size: 512 [-----A---] New File Size: 600 [-R---A---]",
             kIndent + "Old Modified Date: 19-6-2003 Old Modified Time: 14:30:5:0",
             kIndent + "New Modified Date: 20-6-2003 New Modified Time: 8:0:1:500", "", "C:\\gone-now.txt",
             kIndent + "This file no longer exists.", ""}),
    Section("Deleted Files/Directories",
            {"C:\\old\\", "", "C:\\old\\d.txt", kIndent + "File Size: 7 [N--------] ",
             kIndent + "Creation Date: 5-1-2003 Creation Time: 9:7:3:120 ",
             kIndent + "Modified Date: 19-6-2003 Modified Time: 14:30:5:0", ""}),
    UnreadFoldersPart({{"C:\\bad\\", "Bad message"}}),
    FoldersNotCheckedPart({{"C:\\mnt\\", "another file system is mounted there"}}),
    IgnoreRulesPart({{"*.tmp", "the snapshot's rule and today's"}, {" lead", "today's rule, new since the snapshot"}}),
});

TEST(ReportReader, ReadsEverySectionWithItsValues) {
  ReportIndex index = Read(Text(kWholeReport));
  EXPECT_EQ(index.drivePath, "C:\\");
  EXPECT_EQ(index.dateText, "20/06/2003");
  EXPECT_EQ(index.snapshotName, "Snap Of C on 1962003, 143005.txt");
  EXPECT_FALSE(index.Cancelled());
  EXPECT_EQ(PathsOf(index, ChangeKind::kNew), (std::vector<std::string>{"C:\\new\\", "C:\\new\\a.txt"}));
  EXPECT_EQ(PathsOf(index, ChangeKind::kModified), (std::vector<std::string>{"C:\\m.txt", "C:\\gone-now.txt"}));
  EXPECT_EQ(PathsOf(index, ChangeKind::kDeleted), (std::vector<std::string>{"C:\\old\\", "C:\\old\\d.txt"}));

  const ReportEntry& added = index.entries[1];
  EXPECT_TRUE(index.entries[0].folder);
  EXPECT_FALSE(added.folder);
  EXPECT_EQ(added.after.size, 600u);
  EXPECT_EQ(added.after.AttributeCode(), "-----A---");
  EXPECT_EQ(added.after.created, Utc(2003, 1, 5, 9, 7, 3, 120));
  EXPECT_EQ(added.after.written, Utc(2003, 6, 20, 8, 0, 1, 500));
  // A new file has no earlier state, so its values go to after and before stays unknown; for a
  // deleted file it is the other way round.
  EXPECT_FALSE(added.before.sizeKnown);

  const ReportEntry& modified = index.entries[2];
  EXPECT_EQ(modified.before.size, 512u);
  EXPECT_EQ(modified.after.AttributeCode(), "-R---A---");
  EXPECT_EQ(modified.before.written, Utc(2003, 6, 19, 14, 30, 5, 0));
  EXPECT_EQ(modified.after.written, Utc(2003, 6, 20, 8, 0, 1, 500));
  EXPECT_EQ(modified.before.created, kNoTime) << "a creation time that did not change is not written";
  // A sentence stands in place of the values. It becomes a note, and the entry is not refused for
  // its lack of details.
  EXPECT_EQ(index.entries[3].note, EntryNote::kNoLongerExists);

  const ReportEntry& deleted = index.entries[5];
  EXPECT_EQ(deleted.before.size, 7u);
  EXPECT_EQ(deleted.before.AttributeCode(), "N--------");
  EXPECT_EQ(deleted.before.created, Utc(2003, 1, 5, 9, 7, 3, 120));
  EXPECT_FALSE(deleted.after.sizeKnown);

  // Two parts of the report feed this one list, in the order they stand there; the kind tells
  // which part a note came from.
  ASSERT_EQ(index.folderNotes.size(), 2u);
  EXPECT_EQ(index.folderNotes[0].kind, FolderNoteKind::kNotReadFully);
  EXPECT_EQ(index.folderNotes[0].path, "C:\\bad\\");
  EXPECT_EQ(index.folderNotes[0].reason, "Bad message");
  EXPECT_EQ(index.folderNotes[1].kind, FolderNoteKind::kNotChecked);
  EXPECT_EQ(index.folderNotes[1].path, "C:\\mnt\\");

  ASSERT_EQ(index.ignoreRules.size(), 2u);
  EXPECT_EQ(index.ignoreRules[0].pattern, "*.tmp");
  EXPECT_EQ(index.ignoreRules[0].whose, "the snapshot's rule and today's");
  EXPECT_EQ(index.ignoreRules[1].pattern, " lead");
}

// What changed in a modified file's deep fields is kept beside its path; the same words in
// another section's entry, or a second such line, are passed over as lines of no known form.
TEST(ReportReader, KeepsWhatChangedInTheDeepFields) {
  const std::string sizes = kIndent + "Old File Size: 5 [-----A---] New File Size: 5 [-----A---]";
  ReportIndex index = Read(Text(Join(
      {kHeader,
       Section("Modified Files", {"C:\\a.txt", sizes, kIndent + "Changed: mode 0644 -> 4755; change time",
                                  kIndent + "Changed: owner 0 -> 1", "", "C:\\b.txt", sizes, ""}),
       Section("Deleted Files/Directories", {"C:\\d.txt", kIndent + "File Size: 7 [N--------] ",
                                             kIndent + "Changed: change time", ""})})));
  ASSERT_EQ(index.entries.size(), 3u);
  EXPECT_EQ(index.PathOf(index.entries[0]), "C:\\a.txt");
  // The first Changed line is kept whole, semicolon included; the owner line after it is neither
  // added nor put in its place.
  EXPECT_EQ(index.ChangedOf(index.entries[0]), "mode 0644 -> 4755; change time");
  EXPECT_EQ(index.entries[0].after.size, 5u);
  EXPECT_EQ(index.PathOf(index.entries[1]), "C:\\b.txt");
  EXPECT_EQ(index.ChangedOf(index.entries[1]), "");
  EXPECT_EQ(index.ChangedOf(index.entries[2]), "");
  EXPECT_EQ(index.PathOf(index.entries[2]), "C:\\d.txt");
}

TEST(ReportReader, ReadsAnyLineEndInAnyPieces) {
  // With pieces of one byte the \r and \n of one line end arrive in two reads. Taken as two line
  // ends, they would put an empty line between a file's path and its details, which the reader
  // refuses as damage.
  for (const char* end : {"\r\n", "\n", "\r"})
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      ReportIndex index = Read(Text(kWholeReport, end), chunk);
      EXPECT_EQ(index.entries.size(), 6u) << chunk;
      EXPECT_EQ(index.folderNotes.size(), 2u) << chunk;
    }
}

// A header with no part behind it is how a cancelled pass looks, so a missing section and an empty
// one must be told apart: present is false for the first, while the second is present with a count
// of 0.
TEST(ReportReader, HeaderAloneIsACancelledPassAndNoChangesAnEmptySection) {
  EXPECT_TRUE(Read(Text(kHeader)).Cancelled());
  ReportIndex index = Read(Text(Join({kHeader, Section("Deleted Files/Directories")})));
  EXPECT_FALSE(index.Cancelled());
  EXPECT_FALSE(index.Section(ChangeKind::kNew).present);
  EXPECT_TRUE(index.Section(ChangeKind::kDeleted).present);
  EXPECT_EQ(index.Section(ChangeKind::kDeleted).count, 0u);
}

// A damaged snapshot's details line gives odd tokens; the entry is read, its values unknown.
TEST(ReportReader, ValuesThatAreNoneReadAsUnknown) {
  // The size and the creation date have a label with nothing behind it. The third line has day 40,
  // month 13 and hour 25, which are numbers but no time, and the last has no known label. None of
  // this may make the reader refuse the report.
  ReportIndex index = Read(Text(Join({kHeader, Section("Deleted Files/Directories",
                                                       {"C:\\x", kIndent + "File Size: ", kIndent + "Creation Date: ",
                                                        kIndent + "Modified Date: 40-13-2003 Modified Time: 25:0:0:0",
                                                        kIndent + "Something else", ""})})));
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_FALSE(index.entries[0].before.sizeKnown);
  EXPECT_FALSE(index.entries[0].before.AttributesKnown());
  EXPECT_EQ(index.entries[0].before.written, kNoTime);
}

TEST(ReportValues, CalendarTimesGoBothWays) {
  // Only the first pair names its type; the braced ones take it over. The cases cover the zero
  // point, a leap day with its last millisecond, a time before 1970 and a year of five digits.
  for (auto [date, time] : {std::pair{"1-1-1970", "0:0:0:0"}, {"29-2-2000", "23:59:59:999"}, {"31-12-1601", "1:2:3:4"},
                            {"1-3-30827", "12:0:0:0"}}) {
    std::int64_t read = ReadDateAndTime(date, time);
    // The first case reads as 0, so this also requires kNoTime to be some value other than 0.
    ASSERT_NE(read, kNoTime) << date;
    LocalTime back = CalendarTimeOf(read);
    std::string text = std::to_string(back.day) + "-" + std::to_string(back.month) + "-" + std::to_string(back.year) +
                       " " + std::to_string(back.hour) + ":" + std::to_string(back.minute) + ":" +
                       std::to_string(back.second) + ":" + std::to_string(back.millisecond);
    EXPECT_EQ(text, std::string(date) + " " + time);
  }
  EXPECT_EQ(ReadDateAndTime("1-1-1970", "0:0:0:0"), 0);
  // The doubled dash would give the year -1970 if a sign were let through.
  EXPECT_EQ(ReadDateAndTime("1-1--1970", "0:0:0:0"), kNoTime);
  EXPECT_EQ(ReadDateAndTime("1-1-1970", "0:0:0"), kNoTime);
  // A part past its range gives no time at all: 1000 milliseconds do not roll over into the next
  // second.
  EXPECT_EQ(ReadDateAndTime("1-1-1970", "0:0:0:1000"), kNoTime);
}

// The bytes are a std::string because some cases hold NUL bytes, at which a C string would end.
struct BadReport {
  const char* label;
  std::string bytes;
  const char* reason;  // what the message says
};

// The leading colons matter: inside driftmark, plain testing names driftmark::testing, the support
// code, while ::testing is gtest.
class BadReportTest : public ::testing::TestWithParam<BadReport> {};

TEST_P(BadReportTest, IsRefusedNamingTheFileAndTheLine) {
  IoError error = testing::ExpectIoError([] { Read(GetParam().bytes); });
  EXPECT_EQ(error.Path(), "/reports/Changes.txt");
  // The whole reason is compared, so wording and line number are both fixed here; changing a
  // message in the reader means changing its case too.
  EXPECT_EQ(error.Reason(), GetParam().reason);
}

// Must stay below kWholeReport: objects at namespace scope in one file are initialised in the
// order of their definitions, and the case cut in its last line needs the finished text.
const std::string kWhole = Text(kWholeReport);

INSTANTIATE_TEST_SUITE_P(
    Files, BadReportTest,
    ::testing::Values(
        BadReport{"empty", "", "the file is empty: it is no report"},
        BadReport{"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
                  "line 1 is no line of \"-\": the file is no report"},
        BadReport{"NUL inside", Text({kHeader[0], std::string("Report of\0 Changes", 18)}),
                  "line 2 holds a NUL byte: the file is binary data, no report"},
        BadReport{"a snapshot", Text({"50000", "", "Directory: C:\\"}),
                  "line 1 is no line of \"-\": the file is no report"},
        BadReport{"no title", Text({"---", "Something else", "---"}),
                  "line 2 is no report's title (\"Report of Changes on ...\"): the file is no report"},
        BadReport{"cut in its last line", kWhole.substr(0, kWhole.size() - 30),
                  "its last line has no line end: the report was cut short"},
        BadReport{"cut after an entry's path", Text(Join({kHeader, Section("New Files", {"C:\\a.txt"})})),
                  "it ends after line 9 in the middle of a part or an entry: the report was cut short"},
        BadReport{"cut in a heading", Text(Join({kHeader, {"", "---------"}})),
                  "it ends after line 5 in the middle of a part or an entry: the report was cut short"},
        BadReport{"no heading", Text(Join({kHeader, {"C:\\a.txt"}})),
                  "line 4 is neither an entry nor the start of a part: the report is damaged"},
        BadReport{"unknown part", Text(Join({kHeader, Section("Renamed Files")})),
                  "line 6 is no title of a part of a report: the report is damaged"},
        BadReport{"parts out of order",
                  Text(Join({kHeader, Section("Deleted Files/Directories"), Section("New Files")})),
                  "line 13 names a part out of its order: the report is damaged"},
        BadReport{"a file without details", Text(Join({kHeader, Section("New Files", {"C:\\a.txt", ""})})),
                  "line 10 should hold the details of the file above: the report is damaged"},
        BadReport{"entries run together",
                  Text(Join({kHeader, Section("New Files", {"C:\\a\\", "C:\\b.txt", kIndent + "File Size: 1", ""})})),
                  "line 10 should be the empty line that ends the entry above: the report is damaged"},
        BadReport{"a folder without its reason",
                  Text(Join({kHeader, Section("Folders Not Checked", {"meaning", "", "C:\\mnt\\", ""})})),
                  "line 12 should give the detail of the item above: the report is damaged"},
        BadReport{"a title of no drive",
                  Text({"---", "Report of Changes on somewhere as at 20/06/2003 compared against \"S\"", "---"}),
                  "line 2 is no report's title (\"Report of Changes on ...\"): the file is no report"},
        BadReport{"an entry of another drive",
                  Text(Join({kHeader, Section("New Files", {"D:\\a.txt", kIndent + "File Size: 1", ""})})),
                  "line 9 names \"D:\\a.txt\", which is not on C:\\: a report of a drive lists only its paths"},
        BadReport{"a folder of another drive",
                  Text(Join({kHeader, Section("Folders Not Checked", {"meaning", "", "c:\\mnt\\", kIndent + "why", ""})})),
                  "line 11 names \"c:\\mnt\\\", which is not on C:\\: a report of a drive lists only its paths"},
        BadReport{"a line over 16 MiB", Text(Join({kHeader, {std::string((16 << 20) + 1, '-')}})),
                  "line 4 is longer than 16 MiB: no report holds such a line"}));

// Names with a backslash, line ends, every control byte and the private-use characters that
// stand for them come back, through the real writer, as the names they were.
TEST(ReportReader, HostileNamesComeBackAsTheyWere) {
  std::string everyControl = "ctl";
  // Starts at 1 because a NUL would end the name, and stops at 31; 0x7F, the control byte outside
  // this run, is added below.
  for (char byte = 1; byte < 0x20; ++byte) everyControl += byte;
  const std::vector<std::string> names = {"back\\slash", "line\nend\r", everyControl + '\x7F',
                                          "\xEF\x80\x81 looks mapped", "plain.txt"};
  DriveScene scene;
  // The same names go into the folder gone before the snapshot and into new after it, so each name
  // takes both ways into the report: as a deleted file, known only from the snapshot's text, and
  // as a new one, known from the walk. The folder must be removed after the snapshot is taken, or
  // its files would not show as deleted.
  for (const std::string& name : names) scene.Put("gone/" + name, "old");
  std::string snapshot = scene.TakeSnapshotOfC();
  std::filesystem::remove_all(scene.drive.Path() + "/gone");
  for (const std::string& name : names) scene.Put("new/" + name, "new");
  FindChangesOutcome outcome = scene.Find(snapshot);
  ReportIndex index = ReadReport(scene.platform.OpenFile(outcome.reportPath), outcome.reportPath);

  std::vector<std::string> added, deleted;
  for (const ReportEntry& entry : index.entries) {
    if (entry.folder) continue;
    // HostName turns the name as the report has it back into the bytes on disk, which are what the
    // test put there.
    PathParts parts = SplitPath(index.PathOf(entry));
    (entry.kind == ChangeKind::kNew ? added : deleted).push_back(HostName(parts.name));
    EXPECT_TRUE(entry.kind == ChangeKind::kNew ? entry.after.sizeKnown : entry.before.sizeKnown);
  }
  std::vector<std::string> expected = names;
  // The report has its own order, so the three lists are sorted alike first. Equal lists also mean
  // that no name was lost, doubled or split.
  std::sort(expected.begin(), expected.end());
  std::sort(added.begin(), added.end());
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(added, expected);
  EXPECT_EQ(deleted, expected);
}

}  // namespace
}  // namespace driftmark
