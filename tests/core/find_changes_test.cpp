/*
 * Exercises FindChanges from end to end against real files in two temporary folders that stand in
 * for drives. A test usually builds files, takes a snapshot with TakeSnapshot or writes one by
 * hand, alters the drive, runs the comparison and then checks the whole report line by line. The
 * platform object supplies the drives, the clock and injected failures, while the host object
 * records statuses and bar positions and feeds in stop requests and the Escape key. Steps run in a
 * fixed order: anything read from a file that is about to go, such as its creation time, must be
 * read before the change, and faults meant for the comparison are set up after the snapshot.
 */
#include "report/find_changes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "scan/snapshot_walk.h"
#include "snapshot/details_line.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::ExpectIoError;
using testing::RecordingHost;
using testing::TempFolder;
using testing::TestPlatform;
using testing::Utc;
using testing::ZoneGuard;

using testing::Lines;
using testing::Join;
using testing::Section;

// Begins each detail line under a path in a report entry; the path itself starts at the left edge.
const std::string kIndent(20, ' ');
// Every file a test makes is last written at this time: 19-6-2003 14:30:5:0 in UTC.
const FileTime kWritten = Utc(2003, 6, 19, 14, 30, 5, 0);

// Date and time as a report prints them, with no leading zeros: 19-6-2003 and 14:30:5:0, the last
// part being milliseconds.
struct TimeTexts {
  std::string date;
  std::string time;
};

// Goes through local time, as the expected literals do, so it agrees with them only while the
// fixture holds the zone at UTC.
TimeTexts TextsOf(FileTime fileTime) {
  TimeTexts texts;
  AppendDate(texts.date, LocalTimeOf(fileTime));
  AppendTime(texts.time, LocalTimeOf(fileTime));
  return texts;
}

// Leaves the access time alone and sets only the last-write time, on a link itself rather than its
// target. The time is in milliseconds, so a remainder of 500 becomes 500000000 nanoseconds. The
// assertion ends only this helper; the calling test goes on after a failure.
void SetWritten(const std::string& hostPath, FileTime written) {
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = written / 1000;
  times[1].tv_nsec = (written % 1000) * 1000000;
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << hostPath;
}

// Drive C: is the drive compared; the snapshots and reports are on D:.
class FindChangesTest : public ::testing::Test {
 protected:
  FindChangesTest() {
    platform.AddDrive('C', drive.Path());
    platform.AddDrive('D', work.Path());
    platform.diskSpace["C:\\"] = {0, 1000000};
  }

  // A file of drive C: with the fixed last-write time.
  void Put(const std::string& relative, const std::string& content) {
    std::string hostPath = drive.WriteFile(relative, content);
    // Comes after the content is written, because writing would move the last-write time to the
    // present. The creation time stays whatever the system gave it, so tests read it back with
    // CreatedNow.
    SetWritten(hostPath, kWritten);
  }

  // Uses a host of its own, so the statuses and positions of taking the snapshot never mix with
  // those that a test checks in the shared host.
  std::string TakeSnapshotOfC() {
    RecordingHost snapshotHost;
    return TakeSnapshot(platform, snapshotHost, "C:\\", "D:\\Snapshots\\").path;
  }

  // A snapshot written by hand into D:\Snapshots\.
  std::string WriteSnapshot(const Lines& lines) {
    std::string bytes;
    // Every line ends in CR LF, the last one too, so a snapshot that stops after a "File:" line
    // has a complete line there and simply no details after it.
    for (const std::string& line : lines) bytes += line + "\r\n";
    work.WriteFile("Snapshots/crafted.txt", bytes);
    return "D:\\Snapshots\\crafted.txt";
  }

  // With no options given, new, modified and deleted files are all wanted. The report folder is
  // the one that ReportsLeft lists, so both have to change together.
  FindChangesOutcome Find(const std::string& snapshotPath, ChangeOptions options = {}) {
    return FindChanges(platform, host,
                       {.drivePath = "C:\\",
                        .reportDir = "D:\\Reports\\",
                        .snapshotPath = snapshotPath,
                        .snapshotName = NameOf(snapshotPath),
                        .options = options});
  }

  // Only for a pass that finished: a cancelled one has an empty report path, which leads to no
  // file.
  Lines ReportOf(const FindChangesOutcome& outcome) { return testing::ReadLines(*platform.HostPath(outcome.reportPath)); }

  // The title stands between two rules of dashes of exactly its own length. Its date comes from
  // the platform's clock, not the real one, so the text is the same on every run.
  Lines Header(const std::string& snapshotPath) {
    std::string title = "Report of Changes on C:\\ as at " + ShortDateText(platform.now) + " compared against \"" +
                        NameOf(snapshotPath) + "\"";
    return {std::string(title.size(), '-'), title, std::string(title.size(), '-')};
  }

  // The file must exist at the moment of the call, since the look-up's result is used unchecked. A
  // test that renames or removes a file therefore calls this first and keeps the texts.
  TimeTexts CreatedNow(const std::string& path) { return TextsOf(platform.LookupFile(path)->creationTime); }

  // A new file's entry, from the file as it is now.
  Lines NewEntry(const std::string& path, const std::string& sizeAndCode) {
    // Fits only files made by Put, as the last-write texts are fixed. The wording differs from
    // that of a deleted entry: "Last Modified" here, and no space at the end of the size and
    // creation lines.
    TimeTexts created = CreatedNow(path);
    return {path, kIndent + "File Size: " + sizeAndCode,
            kIndent + "Creation Date: " + created.date + " Creation Time: " + created.time,
            kIndent + "Last Modified Date: 19-6-2003 Last Modified Time: 14:30:5:0", ""};
  }

  // A deleted file's entry, quoting what the snapshot stored.
  static Lines DeletedEntry(const std::string& path, const std::string& sizeAndCode, const TimeTexts& created) {
    // The space that ends the size line and the creation line is part of the expected report, and
    // an exact comparison fails without it. The creation texts are passed in because the file can
    // no longer be asked.
    return {path, kIndent + "File Size: " + sizeAndCode + " ",
            kIndent + "Creation Date: " + created.date + " Creation Time: " + created.time + " ",
            kIndent + "Modified Date: 19-6-2003 Modified Time: 14:30:5:0", ""};
  }

  std::vector<std::string> ReportsLeft() {
    std::vector<std::string> names;
    for (const DirectoryRecord& record : platform.ListFolder("D:\\Reports\\"))
      if (record.name != "." && record.name != "..") names.push_back(record.name);
    return names;
  }

  // Members are built in this order and destroyed in reverse: the zone is fixed before anything
  // else exists and given back last, and the platform goes before the folders that it maps.
  ZoneGuard utc{"UTC0"};
  TempFolder drive;
  TempFolder work;
  TestPlatform platform;
  RecordingHost host;
};

// The drive holds an empty file, nested folders and an empty folder, so each of these has to come
// back from the snapshot equal to what is on the disk.
TEST_F(FindChangesTest, IdenticalSnapshotAndDriveGiveThreeSectionsOfNoChanges) {
  Put("a.txt", "hello");
  Put("docs/b.txt", "four");
  Put("docs/deep/c.txt", "");
  drive.MakeFolder("empty");
  std::string snapshot = TakeSnapshotOfC();
  host.stopRequested = true;  // left from an earlier scan: cleared at the start
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_FALSE(outcome.cancelled);
  // The name holds the drive letter, the date 19-6-2003 run together without padding as 1962003,
  // and the time 14:30:05 with two digits for each part.
  EXPECT_EQ(outcome.reportPath, "D:\\Reports\\Changes Of C on 1962003, 143005.txt");
  EXPECT_EQ(ReportOf(outcome), Join({Header(snapshot), Section("New Files"), Section("Modified Files"),
                                     Section("Deleted Files/Directories")}));
  EXPECT_EQ(host.statuses.back(), "Finished scanning: C:\\");
  // Once a pass is over, the bar goes back to its start.
  EXPECT_EQ(host.positions.back(), 1);
  EXPECT_FALSE(host.stopRequested);
}

// Files are matched by path alone: the same size, times and content under another name do not join
// the two entries into one. The untouched neighbour in the same folder must not appear.
TEST_F(FindChangesTest, AFileMovedShowsAsOneDeletedAndOneNewEntry) {
  Put("docs/old name.txt", "12345");
  Put("docs/other.txt", "x");
  std::string snapshot = TakeSnapshotOfC();
  // Read before the rename, after which nothing is found under the old path.
  TimeTexts created = CreatedNow("C:\\docs\\old name.txt");
  std::filesystem::rename(drive.Path() + "/docs/old name.txt", drive.Path() + "/docs/new name.txt");
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot), Section("New Files", NewEntry("C:\\docs\\new name.txt", "5 [-----A---]")),
                  Section("Modified Files"),
                  Section("Deleted Files/Directories",
                          DeletedEntry("C:\\docs\\old name.txt", "5 [-----A---]", created))}));
}

TEST_F(FindChangesTest, OnlyDeletedWantedAndNothingDeletedGivesOneSectionOfNoChanges) {
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  // Is on the drive but not in the snapshot, so it would show if the unwanted sections were merely
  // hidden in part or counted as deletions.
  Put("new.txt", "new");
  FindChangesOutcome outcome = Find(snapshot, {.wantNew = false, .wantModified = false, .wantDeleted = true});
  // Written out rather than built with Section, which pins the layout itself: the rule is 25
  // dashes, the length of "Deleted Files/Directories", and "No Changes" stands between blank
  // lines.
  EXPECT_EQ(ReportOf(outcome), Join({Header(snapshot), {"", std::string(25, '-'), "Deleted Files/Directories",
                                                        std::string(25, '-'), "", "No Changes", ""}}));
}

struct ProgressCase {
  const char* label;
  ChangeOptions options;
  // Titles of the sections expected, in report order; each is expected to hold no changes.
  Lines sections;
};

class FindChangesProgressTest : public FindChangesTest, public ::testing::WithParamInterface<ProgressCase> {};

// The bar moves with the position in the snapshot, whatever it records: in a snapshot of
// fewer than 5000 bytes each byte is a unit, so the bar never passes the snapshot's end,
// though it records a file of a gigabyte, and stands there once it is read; so whether the
// snapshot is read beside the walk or after it, through the index.
TEST_P(FindChangesProgressTest, AdvancesByThePositionInTheSnapshotWhateverIsWanted) {
  Put("a.bin", std::string(2000, 'a'));
  Put("sparse.bin", "");
  // Gives the file its gigabyte without writing it. Resizing also moves the last-write time, so it
  // has to be done before the snapshot, or the file would be reported as modified.
  std::filesystem::resize_file(drive.Path() + "/sparse.bin", std::uintmax_t{1} << 30);
  std::string snapshot = TakeSnapshotOfC();
  int end = static_cast<int>(testing::ReadBytes(*platform.HostPath(snapshot)).size());
  // The expected values below hold only while one byte is one unit of the 5000 in the bar's range;
  // a larger snapshot would be scaled.
  ASSERT_LT(end, 5000);
  for (bool byIndex : {false, true}) {
    SCOPED_TRACE(byIndex ? "through the index" : "beside the walk");
    // A fresh host for each run, so that the last positions and percents are those of this run and
    // not left from the one before.
    host = RecordingHost();
    FindChangesJob job{.drivePath = "C:\\",
                       .reportDir = "D:\\Reports\\",
                       .snapshotPath = snapshot,
                       .snapshotName = NameOf(snapshot),
                       .options = GetParam().options};
    job.byIndex = byIndex;
    FindChangesOutcome outcome = FindChanges(platform, host, job);
    Lines sections;
    for (const std::string& title : GetParam().sections) sections = Join({sections, Section(title)});
    EXPECT_EQ(ReportOf(outcome), Join({Header(snapshot), sections}));
    EXPECT_EQ(Lines(host.statuses.end() - 1, host.statuses.end()), Lines{"Finished scanning: C:\\"});
    ASSERT_GE(host.positions.size(), 2u);
    // The bar reaches the snapshot's end first and is put back to 1 only afterwards.
    EXPECT_EQ(std::vector<int>(host.positions.end() - 2, host.positions.end()), (std::vector<int>{end, 1}));
    if (!GetParam().options.wantNew) {
      for (int position : host.positions) EXPECT_LE(position, end);
    }
    ASSERT_FALSE(host.percents.empty());
    // Without new files the reading fills the whole scale, so 300 bytes of 5000 give 6 percent.
    // With new files the walk takes the first half and the reading the second, so the same 300
    // bytes give 3 + 50 = 53.
    EXPECT_EQ(host.percents.back(), GetParam().options.wantNew ? end / 100 + 50 : end / 50);
    EXPECT_EQ(host.rangeMaximum, 5000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, FindChangesProgressTest,
    ::testing::Values(ProgressCase{"new only", {.wantNew = true, .wantModified = false, .wantDeleted = false},
                                   {"New Files"}},
                      ProgressCase{"modified and deleted",
                                   {.wantNew = false, .wantModified = true, .wantDeleted = true},
                                   {"Modified Files", "Deleted Files/Directories"}},
                      ProgressCase{"all", {}, {"New Files", "Modified Files", "Deleted Files/Directories"}}),
    testing::LabelName());

TEST_F(FindChangesTest, ModifiedExampleLineForLine) {
  // Written directly instead of with Put, because this file needs a last-write time other than the
  // fixed one.
  drive.WriteFile("f.txt", std::string(600, 'f'));
  SetWritten(drive.Path() + "/f.txt", Utc(2003, 6, 20, 8, 0, 1, 500));
  // As stored: 512 bytes last written on 19-6-2003 at 14:30:5:0, created when the file was.
  DirectoryRecord stored = *platform.LookupFile("C:\\f.txt");
  // The stored record starts as a copy of the real one, and only its size and last-write time are
  // changed. Creation time and attributes therefore agree, and the entry must leave out the
  // creation lines.
  stored.sizeLow = 512;
  stored.lastWriteTime = kWritten;
  std::string snapshot = WriteSnapshot({"1000", "", "Directory: C:\\", "File: C:\\f.txt", DescribeFile(stored)});
  // Guards the example itself: if details lines were formatted otherwise, the test would stop here
  // instead of failing later in the report.
  ASSERT_EQ(DescribeFile(stored).find("FS: 512 [-----A---] CD: "), 0u);
  FindChangesOutcome outcome = Find(snapshot, {.wantNew = false, .wantModified = true, .wantDeleted = false});
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot), Section("Modified Files",
                                            {"C:\\f.txt", kIndent + "Old File Size: 512 [-----A---] New File Size: 600 [-----A---]",
                                             kIndent + "Old Modified Date: 19-6-2003 Old Modified Time: 14:30:5:0",
                                             kIndent + "New Modified Date: 20-6-2003 New Modified Time: 8:0:1:500", ""})}));
}

// Removing the write permission changes no content and no last-write time, so the code alone goes
// from [-----A---] to [-R---A---]. The size line is still given in full, with 5 on both sides, and
// no date lines follow.
TEST_F(FindChangesTest, AFileMadeReadOnlyShowsBothAttributeCodesAndNoBlocks) {
  Put("r.txt", "12345");
  std::string snapshot = TakeSnapshotOfC();
  ASSERT_EQ(chmod((drive.Path() + "/r.txt").c_str(), 0444), 0);
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot), Section("New Files"),
                  Section("Modified Files", {"C:\\r.txt", kIndent + "Old File Size: 5 [-----A---] New File Size: 5 [-R---A---]", ""}),
                  Section("Deleted Files/Directories")}));
}

// A folder's entry is its path with a closing backslash and a blank line. Order ignores case, so
// a.txt comes before B.txt, which plain byte order would turn round, and a subfolder follows the
// files of its parent.
TEST_F(FindChangesTest, ADeletedFolderIsListedBeforeEachOfItsFiles) {
  Put("old/a.txt", "a");
  Put("old/B.txt", "bb");
  Put("old/sub/c.txt", "ccc");
  Put("kept.txt", "k");
  std::string snapshot = TakeSnapshotOfC();
  TimeTexts a = CreatedNow("C:\\old\\a.txt");
  TimeTexts b = CreatedNow("C:\\old\\B.txt");
  TimeTexts c = CreatedNow("C:\\old\\sub\\c.txt");
  std::filesystem::remove_all(drive.Path() + "/old");
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot), Section("New Files"), Section("Modified Files"),
                  Section("Deleted Files/Directories",
                          Join({{"C:\\old\\", ""}, DeletedEntry("C:\\old\\a.txt", "1 [-----A---]", a),
                                DeletedEntry("C:\\old\\B.txt", "2 [-----A---]", b), {"C:\\old\\sub\\", ""},
                                DeletedEntry("C:\\old\\sub\\c.txt", "3 [-----A---]", c)}))}));
}

TEST_F(FindChangesTest, AFileReplacedByAFolderIsADeletedFileAndTheFolderIsNew) {
  Put("x", "was a file");
  std::string snapshot = TakeSnapshotOfC();
  TimeTexts created = CreatedNow("C:\\x");
  std::filesystem::remove(drive.Path() + "/x");
  Put("x/inside.txt", "in");
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot), Section("New Files", Join({{"C:\\x\\", ""}, NewEntry("C:\\x\\inside.txt", "2 [-----A---]")})),
                  Section("Modified Files"),
                  Section("Deleted Files/Directories", DeletedEntry("C:\\x", "10 [-----A---]", created))}));
}

// Neither a link (a file of its own, never followed) nor a folder that cannot be entered
// shows up by itself; the folder is named as not read.
TEST_F(FindChangesTest, LinksAndUnlistedFoldersShowNoChanges) {
  Put("real/x.txt", "x");
  Put("mount/inside.txt", "i");
  std::filesystem::create_directory_symlink(drive.Path() + "/real", drive.Path() + "/to folder");
  std::filesystem::create_symlink(drive.Path() + "/real/x.txt", drive.Path() + "/to file");
  std::filesystem::create_symlink(drive.Path() + "/nowhere", drive.Path() + "/dangling");
  // Blocked before the snapshot is taken, so its file is unknown to both sides; the next test
  // blocks a folder only afterwards.
  platform.blockedFolders.insert("C:\\mount\\");
  std::string snapshot = TakeSnapshotOfC();
  Lines snapshotLines = testing::ReadLines(*platform.HostPath(snapshot));
  // Makes sure that the snapshot does record the link to a folder as a file. If it were left out
  // on both sides, a report without changes would prove nothing.
  ASSERT_NE(std::find(snapshotLines.begin(), snapshotLines.end(), "File: C:\\to folder"), snapshotLines.end());
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_EQ(ReportOf(outcome), Join({Header(snapshot), Section("New Files"), Section("Modified Files"),
                                     Section("Deleted Files/Directories"),
                                     testing::UnreadFoldersPart({{"C:\\mount\\", std::strerror(EACCES)}})}));
}

TEST_F(FindChangesTest, FilesOfAFolderThatCannotBeReadNowAreNotDeleted) {
  Put("locked/a.txt", "a");
  Put("locked/inner/b.txt", "b");
  std::string snapshot = TakeSnapshotOfC();
  // Comes after the snapshot, which therefore lists both files. Neither may be called deleted, not
  // even the one a level further down, and only the blocked folder itself is named as not read.
  platform.blockedFolders.insert("C:\\locked\\");
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_EQ(ReportOf(outcome), Join({Header(snapshot), Section("New Files"), Section("Modified Files"),
                                     Section("Deleted Files/Directories"),
                                     testing::UnreadFoldersPart({{"C:\\locked\\", std::strerror(EACCES)}})}));
}

// None of the recorded files exists on the drive, so all count as deleted. Of the two records for
// Zed.txt the first is kept, size 1 and not 3, while zed.txt, differing only in case, is a path of
// its own. The order is not that of the snapshot: alpha.txt moves to the front.
TEST_F(FindChangesTest, ModifiedAndDeletedFollowPathOrderAndListAPathOnce) {
  std::string snapshot = WriteSnapshot(
      {"100", "", "Directory: C:\\", "File: C:\\Zed.txt", "FS: 1 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0",
       "File: C:\\alpha.txt", "FS: 2 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0",
       "File: C:\\Zed.txt", "FS: 3 [-----A---] CD: 2-2-2003 CDTime: 0:0:0:0 MD: 2-2-2003 MDTime: 0:0:0:0",
       "File: C:\\zed.txt", "FS: 4 [-----A---] CD: 3-3-2003 CDTime: 0:0:0:0 MD: 3-3-2003 MDTime: 0:0:0:0"});
  FindChangesOutcome outcome = Find(snapshot, {.wantNew = false, .wantModified = false, .wantDeleted = true});
  // Takes the place of DeletedEntry, whose last-write date is fixed; here creation and last write
  // share the date that was recorded.
  auto entry = [](const std::string& path, const std::string& size, const std::string& date) {
    return Lines{path, kIndent + "File Size: " + size + " [-----A---] ",
                 kIndent + "Creation Date: " + date + " Creation Time: 0:0:0:0 ",
                 kIndent + "Modified Date: " + date + " Modified Time: 0:0:0:0", ""};
  };
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot), Section("Deleted Files/Directories",
                                            Join({entry("C:\\alpha.txt", "2", "1-1-2003"), entry("C:\\Zed.txt", "1", "1-1-2003"),
                                                  entry("C:\\zed.txt", "4", "3-3-2003")}))}));
}

// A details line that does not parse, or none at the very end, is size 0 and compared as it
// stands.
TEST_F(FindChangesTest, AMissingOrBrokenDetailsLineIsComparedAsItStands) {
  Put("f.txt", "f");
  // Covers both cases: f.txt has a line that cannot be parsed, and gone.txt ends the snapshot with
  // no line after it. The missing values print as nothing at all, not as 0, and differ from the
  // real ones, so the entry for f.txt shows size, creation and last write.
  std::string snapshot = WriteSnapshot({"100", "", "Directory: C:\\", "File: C:\\f.txt", "garbage", "File: C:\\gone.txt"});
  FindChangesOutcome outcome = Find(snapshot, {.wantNew = false, .wantModified = true, .wantDeleted = true});
  TimeTexts created = CreatedNow("C:\\f.txt");
  EXPECT_EQ(ReportOf(outcome),
            Join({Header(snapshot),
                  Section("Modified Files",
                          {"C:\\f.txt", kIndent + "Old File Size: New File Size: 1 [-----A---]",
                           kIndent + "Old Creation Date: Old Creation Time: ",
                           kIndent + "New Creation Date: " + created.date + " New Creation Time: " + created.time,
                           kIndent + "Old Modified Date: Old Modified Time: ",
                           kIndent + "New Modified Date: 19-6-2003 New Modified Time: 14:30:5:0", ""}),
                  Section("Deleted Files/Directories",
                          {"C:\\gone.txt", kIndent + "File Size: ", kIndent + "Creation Date: Creation Time: ",
                           kIndent + "Modified Date: Modified Time: ", ""})}));
}

// One way for a file to get into a report, with the single section in which its entry is then
// expected.
struct VanishingCase {
  const char* label;
  ChangeOptions options;
  const char* section;
};

class VanishingFileTest : public FindChangesTest, public ::testing::WithParamInterface<VanishingCase> {};

// The file goes at its second look-up: after the walk or the comparison found it, before its
// entry is written.
TEST_P(VanishingFileTest, AFileGoneBeforeItsEntryIsWrittenSaysSo) {
  Put("v.txt", "12345");
  // Decides how the file gets into the report. Recorded with size 1 against the real 5 bytes it is
  // modified; with only the root folder recorded it is new.
  std::string snapshot = GetParam().options.wantModified
                             ? WriteSnapshot({"100", "", "Directory: C:\\", "File: C:\\v.txt", "FS: 1 [-----A---]"})
                             : WriteSnapshot({"100", "", "Directory: C:\\"});
  int lookups = 0;
  // Rests on exactly one look-up of the file before the one made for its entry. Another look-up
  // added earlier would remove the file too soon, and it would no longer reach the section under
  // test.
  platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\v.txt" && ++lookups == 2) std::filesystem::remove(drive.Path() + "/v.txt");
  };
  FindChangesOutcome outcome = Find(snapshot, GetParam().options);
  EXPECT_EQ(ReportOf(outcome), Join({Header(snapshot), Section(GetParam().section,
                                                               {"C:\\v.txt", kIndent + "This file no longer exists.", ""})}));
}

INSTANTIATE_TEST_SUITE_P(Sections, VanishingFileTest,
                         ::testing::Values(VanishingCase{"new", {.wantNew = true, .wantModified = false, .wantDeleted = false}, "New Files"},
                                           VanishingCase{"modified", {.wantNew = false, .wantModified = true, .wantDeleted = false},
                                                         "Modified Files"}),
                         testing::LabelName());

// A cancelled pass leaves no report, which would be listed as the newest one, and stays
// told as cancelled: an Escape alone sets the stop request, which the window's repaints show.
TEST_F(FindChangesTest, EscapeCancelsThePassAndLeavesNoReport) {
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  // Gives the pass a deletion to report, so an absent report is due to the cancelling and not to a
  // lack of changes.
  std::filesystem::remove(drive.Path() + "/a.txt");
  host.escapeDown = true;
  FindChangesOutcome outcome = Find(snapshot, {.wantNew = false, .wantModified = true, .wantDeleted = true});
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.reportPath, "");
  EXPECT_EQ(ReportsLeft(), Lines{});
  // The scan's own closing status still appears, and the abort comes after it, so the abort is
  // what stays on display.
  EXPECT_EQ(Lines(host.statuses.end() - 2, host.statuses.end()),
            (Lines{"Finished scanning: C:\\", "Aborted scanning: C:\\"}));
  EXPECT_TRUE(host.stopRequested);
}

TEST_F(FindChangesTest, StopDuringTheIndexWalkCancelsThePass) {
  Put("a.txt", "a");
  Put("sub/b.txt", "b");
  std::string snapshot = TakeSnapshotOfC();
  // The request is raised from within the pass, because one that is already set when the pass
  // begins is cleared and would cancel nothing.
  host.onPump = [&] { host.stopRequested = true; };
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(ReportsLeft(), Lines{});
  EXPECT_EQ(host.statuses.back(), "Aborted scanning: C:\\");
  EXPECT_TRUE(host.stopRequested);
}

// An Escape tapped during the walk for new files, and let go before the reading starts, still
// cancels the pass: a report of the new files of the folders walked so far would pass for a
// whole one.
TEST_F(FindChangesTest, EscapeTappedDuringTheIndexWalkCancelsThePass) {
  Put("a.txt", "a");
  Put("one/b.txt", "b");
  Put("two/c.txt", "c");
  std::string snapshot = TakeSnapshotOfC();
  // Each folder gets a new file, so a walk cut short would have some to report and miss others.
  Put("new.txt", "n");
  Put("one/new.txt", "n");
  Put("two/new.txt", "n");
  int escapeChecks = 0;
  // True for the first check only. The tap is never seen again, so the pass has to remember it
  // from the walk on.
  host.escapeProbe = [&] { return ++escapeChecks == 1; };
  FindChangesOutcome outcome = Find(snapshot);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(ReportsLeft(), Lines{});
  EXPECT_EQ(host.statuses.back(), "Aborted scanning: C:\\");
  // Statuses with "Scan 2: " belong to reading the snapshot and those with "Scan 1: " to the walk;
  // none of the former may appear once the walk has been cancelled.
  EXPECT_EQ(std::count_if(host.statuses.begin(), host.statuses.end(),
                          [](const std::string& status) { return status.starts_with("Scan 2: "); }),
            0)
      << "the snapshot was read after the walk was cancelled";
}

// Escape held only while the walk for new files hands over to the reading, where its last
// folders, read ahead by the threads and empty, gave no entry to poll after: it cancels the
// pass all the same.
TEST_F(FindChangesTest, EscapeHeldAsTheWalkHandsOverCancelsThePass) {
  for (const char* name : {"e1", "e2", "e3"}) drive.MakeFolder(name);
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  // Set only once the snapshot is there, so that the read-ahead is used in the comparison's walk.
  platform.folderReadThreads = 2;
  int foldersEntered = 0;
  // Plays the key press by status: entering the first empty folder waits 100 ms for the
  // read-ahead, entering the second presses Escape, and the end of the scan lets it go. The key is
  // thus down only across the last folders and the hand-over.
  host.onStatus = [&](const std::string& status) {
    if (status.starts_with("Scan 1: C:\\e")) ++foldersEntered;
    // The threads have read the other folders by the time the walk enters them.
    if (status.starts_with("Scan 1: C:\\e") && foldersEntered == 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (status.starts_with("Scan 1: C:\\e") && foldersEntered == 2) host.escapeDown = true;
    if (status.starts_with("Finished scanning: ")) host.escapeDown = false;
  };
  FindChangesOutcome outcome = Find(snapshot);
  // Shows that the walk went on into the third folder after the key was pressed, so it was not cut
  // short at the second.
  EXPECT_EQ(foldersEntered, 3);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(ReportsLeft(), Lines{});
  EXPECT_EQ(host.statuses.back(), "Aborted scanning: C:\\");
}

struct UnopenableCase {
  const char* label;
  // With new files wanted a walk of the drive is part of the pass; the failure has to come out the
  // same with and without it.
  bool wantNew;
  const char* snapshotPath;
};

class UnopenableSnapshotTest : public FindChangesTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableSnapshotTest, NamesTheSnapshotAndRemovesTheBegunReport) {
  Put("a.txt", "a");
  // The folder has to exist, so that the missing file is the only thing wrong in one pair of cases
  // and the other pair really names a folder.
  work.MakeFolder("Snapshots");
  ChangeOptions options{.wantNew = GetParam().wantNew, .wantModified = true, .wantDeleted = true};
  IoError error = ExpectIoError([&] { Find(GetParam().snapshotPath, options); });
  EXPECT_EQ(error.Path(), GetParam().snapshotPath);
  // The wording is left open, since it depends on the system and on which of the two ways the
  // opening fails.
  EXPECT_FALSE(error.Reason().empty());
  EXPECT_TRUE(ReportsLeft().empty());
  EXPECT_TRUE(host.statuses.empty()) << "no folder listed, no line read";
}

INSTANTIATE_TEST_SUITE_P(Snapshots, UnopenableSnapshotTest,
                         ::testing::Values(UnopenableCase{"missing with new", true, "D:\\Snapshots\\none.txt"},
                                           UnopenableCase{"missing without new", false, "D:\\Snapshots\\none.txt"},
                                           UnopenableCase{"the folder itself with new", true, "D:\\Snapshots\\"},
                                           UnopenableCase{"the folder itself without new", false, "D:\\Snapshots\\"}),
                         testing::LabelName());

TEST_F(FindChangesTest, LeavesTheSnapshotAsItWas) {
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  std::string before = testing::ReadBytes(*platform.HostPath(snapshot));
  // The outcome is of no interest here; the snapshot is compared byte by byte, so even a changed
  // line ending would show.
  Find(snapshot);
  EXPECT_EQ(testing::ReadBytes(*platform.HostPath(snapshot)), before);
}

struct WriteFailureCase {
  const char* label;
  // 10 bytes run out within the first rule of dashes. 1000 bytes get past the three header lines
  // and run out among the entries.
  std::size_t bytesBeforeFailure;  // per opening of the report
};

class ReportWriteFailureTest : public FindChangesTest, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(ReportWriteFailureTest, AReportThatCannotBeWrittenWholeIsRemoved) {
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  // Makes the report long enough for the later failure: each new file's entry takes over 100
  // bytes, so twenty of them go well past 1000.
  for (int i = 0; i < 20; ++i) Put("new" + std::to_string(i) + ".txt", "n");
  platform.failWritesAfter["Changes Of"] = GetParam().bytesBeforeFailure;
  IoError error = ExpectIoError([&] { Find(snapshot); });
  // The error names the report, not the snapshot that was being read at the time.
  EXPECT_EQ(error.Path(), "D:\\Reports\\Changes Of C on 1962003, 143005.txt");
  EXPECT_TRUE(ReportsLeft().empty());
}

// Two reports in the same second both stay, the later one under the next number; one that
// fails after them (against a snapshot of another drive) leaves them as they were.
TEST_F(FindChangesTest, ReportsOfTheSameSecondStayAndAFailedOneTouchesNone) {
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  FindChangesOutcome first = Find(snapshot);
  std::string firstBytes = testing::ReadBytes(*platform.HostPath(first.reportPath));
  Put("b.txt", "b");
  // The platform's clock has not moved since the first report, so both ask for the same name and
  // the second has to give way.
  FindChangesOutcome second = Find(snapshot);
  EXPECT_EQ(second.reportPath, "D:\\Reports\\Changes Of C on 1962003, 143005 (2).txt");
  EXPECT_EQ(ReportOf(second), Join({Header(snapshot), Section("New Files", NewEntry("C:\\b.txt", "1 [-----A---]")),
                                    Section("Modified Files"), Section("Deleted Files/Directories")}));
  std::string secondBytes = testing::ReadBytes(*platform.HostPath(second.reportPath));

  // Records drive D: while the comparison is of C:, which makes the pass fail after the two
  // finished reports are in place.
  std::string ofAnotherDrive = WriteSnapshot({"100", "", "Directory: D:\\"});
  ExpectIoError([&] { Find(ofAnotherDrive); });

  std::vector<std::string> left = ReportsLeft();
  // The listing's order is not fixed. Sorted, the name with " (2)" comes first, because a space is
  // lower than the full stop that follows 143005 in the other.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Changes Of C on 1962003, 143005 (2).txt",
                                            "Changes Of C on 1962003, 143005.txt"}));
  // Names alone would not show a report that was overwritten or emptied by the failed pass, so the
  // contents of both are compared too.
  EXPECT_EQ(testing::ReadBytes(*platform.HostPath(first.reportPath)), firstBytes);
  EXPECT_EQ(testing::ReadBytes(*platform.HostPath(second.reportPath)), secondBytes);
}

INSTANTIATE_TEST_SUITE_P(Failures, ReportWriteFailureTest,
                         ::testing::Values(WriteFailureCase{"in the header", 10},
                                           WriteFailureCase{"in the sections", 1000}),
                         testing::LabelName());

}  // namespace
}  // namespace driftmark
