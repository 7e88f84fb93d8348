/*
 * Checks the exact text of a change report, from its file name and header through its sections to
 * the entries for new, modified, deleted and unavailable files. The fixture's tests hand a writing
 * function to one helper, which runs it on a real file in a temporary folder, closes the file and
 * reads its lines back for comparison. Current values come from directory records built here, old
 * ones from a stored details line that describes the same file. The time zone is held at UTC, so
 * the times printed are the ones the records were built from.
 */
#include <gtest/gtest.h>

#include <functional>

#include "report/entry_writers.h"
#include "report/report_header.h"
#include "report/report_section.h"
#include "support/case_names.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::TempFolder;
using testing::TestPlatform;
using testing::Utc;
using testing::ZoneGuard;

using Lines = std::vector<std::string>;

// The lines of an entry's details start with 20 blanks; titles, rules and paths start at the
// margin.
const std::string kIndent(20, ' ');

// The lines that write puts into a real report file.
class ReportFormatTest : public ::testing::Test {
 protected:
  // Puts drive D: on the temporary folder, which is where the helper creates its report.
  ReportFormatTest() { platform.AddDrive('D', folder.Path()); }

  // The writer takes over the file, so a reference is kept from before the move to ask for its
  // path later; it stays good because the writer lives until the return. Closing comes before
  // reading, so that the lines compared are those of a finished file.
  Lines Written(const std::function<void(TextWriter&)>& write) {
    std::unique_ptr<NewFile> created = platform.CreateNewFile({.folder = "D:\\", .name = "report.txt"});
    NewFile& file = *created;
    TextWriter report(std::move(created));
    write(report);
    report.Close();
    return testing::ReadLines(*platform.HostPath(file.Path()));
  }

  // Declared first, so the zone is set before the folder and the platform are built and lasts
  // until both are gone.
  ZoneGuard utc{"UTC0"};
  TempFolder folder;
  TestPlatform platform;
};

// The date runs day, month and year together without padding, while the time keeps two digits for
// each part: 5 January 2003 at 9:07:03 gives 512003 and 090703.
TEST(ReportName, IsDatedAsSnapshotNamesAre) {
  EXPECT_EQ(ReportName('C', {2003, 6, 19, 14, 30, 5, 0}), "Changes Of C on 1962003, 143005.txt");
  EXPECT_EQ(ReportName('D', {2003, 1, 5, 9, 7, 3, 0}), "Changes Of D on 512003, 090703.txt");
}

// The rules are as long as the title, which comes to exactly 80 here: 58 characters up to the
// opening quote, 20 for the snapshot's name and 2 quotes.
TEST_F(ReportFormatTest, HeaderFramesATitleOf80CharactersWithRulesOf80) {
  Lines lines = Written([](TextWriter& report) { WriteReportHeader(report, "C:\\", "9/06/2003", "My snapshot of C.txt"); });
  std::string title = "Report of Changes on C:\\ as at 9/06/2003 compared against \"My snapshot of C.txt\"";
  ASSERT_EQ(title.size(), 80u);
  EXPECT_EQ(lines, (Lines{std::string(80, '-'), title, std::string(80, '-')}));
}

TEST_F(ReportFormatTest, HeaderRuleCountsCharactersOfAUtf8Title) {
  // The literal is split after the escape because b and e are hexadecimal digits and would be read
  // as part of it. The first letter takes two bytes, so the title has 67 bytes but 66 characters,
  // and the rule is one shorter than size().
  Lines lines = Written([](TextWriter& report) { WriteReportHeader(report, "D:\\", "1.2.03", "\xC3\x9C" "bersicht"); });
  std::string title = "Report of Changes on D:\\ as at 1.2.03 compared against \"\xC3\x9C" "bersicht\"";
  EXPECT_EQ(lines, (Lines{std::string(title.size() - 1, '-'), title, std::string(title.size() - 1, '-')}));
}

struct SectionCase {
  const char* label;  // the title
  std::size_t ruleLength;
};

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ReportSectionTest : public ReportFormatTest, public ::testing::WithParamInterface<SectionCase> {};

// A section ended without an entry still has its full heading, then the words and an empty line.
TEST_P(ReportSectionTest, WithoutEntriesReadsNoChanges) {
  Lines lines = Written([](TextWriter& report) {
    ReportSection section(report, GetParam().label);
    section.End();
  });
  std::string rule(GetParam().ruleLength, '-');
  EXPECT_EQ(lines, (Lines{"", rule, GetParam().label, rule, "", "No Changes", ""}));
}

INSTANTIATE_TEST_SUITE_P(Titles, ReportSectionTest,
                         ::testing::Values(SectionCase{"New Files", 9}, SectionCase{"Modified Files", 14},
                                           SectionCase{"Deleted Files/Directories", 25}),
                         testing::LabelName());

// A path ending in a backslash is a folder: BeginEntry writes it with an empty line after it and
// answers false, as nothing is left to add. For a file it writes the path and answers true, and
// the caller supplies the details. Once there was an entry, End adds no line.
TEST_F(ReportFormatTest, SectionWritesAFolderAloneAndLeavesAFileToItsEntryWriter) {
  std::vector<bool> answers;
  Lines lines = Written([&](TextWriter& report) {
    ReportSection section(report, "New Files");
    answers.push_back(section.BeginEntry("C:\\new\\"));
    answers.push_back(section.BeginEntry("C:\\new\\a.txt"));
    report.WriteLine("(details)");
    section.End();
  });
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(lines, (Lines{"", "---------", "New Files", "---------", "", "C:\\new\\", "", "C:\\new\\a.txt", "(details)"}));
}

// The size is split into two halves of 32 bits, as the record keeps it: 4294967296 becomes high 1
// and low 0, so a writer that used the low half alone would print 0.
DirectoryRecord Record(std::uint32_t attributes, std::uint64_t size, FileTime created, FileTime written) {
  DirectoryRecord record;
  record.attributes = attributes;
  record.sizeHigh = static_cast<std::uint32_t>(size >> 32);
  record.sizeLow = static_cast<std::uint32_t>(size);
  record.creationTime = created;
  record.lastWriteTime = written;
  return record;
}

const FileTime kCreated = Utc(2003, 1, 5, 9, 7, 3, 120);
const FileTime kWritten = Utc(2003, 6, 19, 14, 30, 5, 0);
// Describes the same file as kCreated and kWritten, with 512 bytes and the archive attribute. The
// three must stay in step, or a case meant to change one value would show others as changed too.
const char* const kStored = "FS: 512 [-----A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0";

TEST_F(ReportFormatTest, NewFileEntryShowsTheCurrentRecord) {
  DirectoryRecord record = Record(kArchive | kReadOnly, 4294967296, kCreated, Utc(2003, 6, 20, 8, 0, 1, 500));
  Lines lines = Written([&](TextWriter& report) { WriteNewFileEntry(record, report); });
  EXPECT_EQ(lines, (Lines{kIndent + "File Size: 4294967296 [-R---A---]",
                          kIndent + "Creation Date: 5-1-2003 Creation Time: 9:7:3:120",
                          kIndent + "Last Modified Date: 20-6-2003 Last Modified Time: 8:0:1:500", ""}));
}

// The current record is the new side of the comparison and the stored line the old side.
struct ModifiedCase {
  const char* label;
  DirectoryRecord current;
  const char* stored;
  Lines expected;
};

class ModifiedEntryTest : public ReportFormatTest, public ::testing::WithParamInterface<ModifiedCase> {};

// The size line appears whatever changed, with the attributes of both sides. A pair of date lines,
// old before new, appears only where that time differs from the stored one.
TEST_P(ModifiedEntryTest, ShowsOldAndNewValuesOfWhatChanged) {
  Lines lines = Written([](TextWriter& report) {
    WriteModifiedFileEntry(GetParam().current, report, GetParam().stored);
  });
  EXPECT_EQ(lines, GetParam().expected) << GetParam().label;
}

// One millisecond is enough for the creation pair: 9:7:3:120 against 9:7:3:121. A date that
// differs brings its unchanged time along, as with 14:30:5:0 on 19 and 20 June. Old creation lines
// end in a blank, taken over from the stored line where another token follows; the old write time
// is last there and has none. No attributes at all show as N in the first place.
INSTANTIATE_TEST_SUITE_P(
    Changes, ModifiedEntryTest,
    ::testing::Values(
        ModifiedCase{"size and last write",
                     Record(kArchive, 600, kCreated, Utc(2003, 6, 20, 8, 0, 1, 500)),
                     kStored,
                     {kIndent + "Old File Size: 512 [-----A---] New File Size: 600 [-----A---]",
                      kIndent + "Old Modified Date: 19-6-2003 Old Modified Time: 14:30:5:0",
                      kIndent + "New Modified Date: 20-6-2003 New Modified Time: 8:0:1:500", ""}},
        ModifiedCase{"attribute code only",
                     Record(kArchive | kReadOnly, 512, kCreated, kWritten),
                     kStored,
                     {kIndent + "Old File Size: 512 [-----A---] New File Size: 512 [-R---A---]", ""}},
        ModifiedCase{"creation time only",
                     Record(kArchive, 512, Utc(2003, 1, 5, 9, 7, 3, 121), kWritten),
                     kStored,
                     {kIndent + "Old File Size: 512 [-----A---] New File Size: 512 [-----A---]",
                      kIndent + "Old Creation Date: 5-1-2003 Old Creation Time: 9:7:3:120 ",
                      kIndent + "New Creation Date: 5-1-2003 New Creation Time: 9:7:3:121", ""}},
        ModifiedCase{"last-write date only",
                     Record(kArchive, 512, kCreated, Utc(2003, 6, 20, 14, 30, 5, 0)),
                     kStored,
                     {kIndent + "Old File Size: 512 [-----A---] New File Size: 512 [-----A---]",
                      kIndent + "Old Modified Date: 19-6-2003 Old Modified Time: 14:30:5:0",
                      kIndent + "New Modified Date: 20-6-2003 New Modified Time: 14:30:5:0", ""}},
        ModifiedCase{"everything",
                     Record(0, 0, Utc(2004, 2, 29, 23, 59, 59, 999), Utc(2005, 12, 31, 0, 0, 0, 0)),
                     kStored,
                     {kIndent + "Old File Size: 512 [-----A---] New File Size: 0 [N--------]",
                      kIndent + "Old Creation Date: 5-1-2003 Old Creation Time: 9:7:3:120 ",
                      kIndent + "New Creation Date: 29-2-2004 New Creation Time: 23:59:59:999",
                      kIndent + "Old Modified Date: 19-6-2003 Old Modified Time: 14:30:5:0",
                      kIndent + "New Modified Date: 31-12-2005 New Modified Time: 0:0:0:0", ""}},
        // A details line missing at the end of a snapshot reads as empty: shown as it stands.
        ModifiedCase{"no stored details",
                     Record(kArchive, 600, kCreated, kWritten),
                     "",
                     {kIndent + "Old File Size: New File Size: 600 [-----A---]",
                      kIndent + "Old Creation Date: Old Creation Time: ",
                      kIndent + "New Creation Date: 5-1-2003 New Creation Time: 9:7:3:120",
                      kIndent + "Old Modified Date: Old Modified Time: ",
                      kIndent + "New Modified Date: 19-6-2003 New Modified Time: 14:30:5:0", ""}}),
    testing::LabelName());

struct DeletedCase {
  const char* label;
  const char* stored;
  Lines expected;
};

class DeletedEntryTest : public ReportFormatTest, public ::testing::WithParamInterface<DeletedCase> {};

// Values are copied as text under longer labels, not parsed and formatted again.
TEST_P(DeletedEntryTest, QuotesTheStoredTokensWithTheirBlanks) {
  Lines lines = Written([](TextWriter& report) { WriteDeletedFileEntry(report, GetParam().stored); });
  EXPECT_EQ(lines, GetParam().expected) << GetParam().label;
}

// In the line cut short, the size keeps the blank that stood before CD:, and CD: without a value
// reads the same as a missing token. Each label is written even when nothing follows it, so an
// entry has three lines and an empty one in every case.
INSTANTIATE_TEST_SUITE_P(
    StoredLines, DeletedEntryTest,
    ::testing::Values(DeletedCase{"a whole details line",
                                  kStored,
                                  {kIndent + "File Size: 512 [-----A---] ",
                                   kIndent + "Creation Date: 5-1-2003 Creation Time: 9:7:3:120 ",
                                   kIndent + "Modified Date: 19-6-2003 Modified Time: 14:30:5:0", ""}},
                      DeletedCase{"no details line",
                                  "",
                                  {kIndent + "File Size: ", kIndent + "Creation Date: Creation Time: ",
                                   kIndent + "Modified Date: Modified Time: ", ""}},
                      DeletedCase{"a line cut short",
                                  "FS: 7 [-----A---] CD:",
                                  {kIndent + "File Size: 7 [-----A---] ", kIndent + "Creation Date: Creation Time: ",
                                   kIndent + "Modified Date: Modified Time: ", ""}}),
    testing::LabelName());

// The two states are worded apart because a failed look-up does not show that the file is gone.
// The helper runs twice in one folder here, and each time reads the path that its own new file
// gives.
TEST_F(ReportFormatTest, UnavailableFileEntrySaysWhy) {
  EXPECT_EQ(Written([](TextWriter& report) { WriteUnavailableFileEntry(report, LookupStatus::kMissing); }),
            (Lines{kIndent + "This file no longer exists.", ""}));
  EXPECT_EQ(Written([](TextWriter& report) { WriteUnavailableFileEntry(report, LookupStatus::kUnknown); }),
            (Lines{kIndent + "This file cannot be looked up now.", ""}));
}

}  // namespace
}  // namespace driftmark
