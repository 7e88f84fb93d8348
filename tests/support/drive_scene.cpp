/*
 * Sets up two drives for a test and spells out, line by line, the report that a search for changes
 * is expected to write. Drives C and D are host folders behind the test platform: files put on C
 * are scanned into snapshots on D, and Find compares C with one of these and reports to D. The
 * expected text is built from lists of lines put together by Join, so a test can compare it whole
 * with what ReportOf reads back. Header and the entries for new and modified files read the
 * platform's clock or files when called, so build them before either changes again.
 */
#include "support/drive_scene.h"

#include <stdexcept>

#include "platform/program_path.h"
#include "scan/snapshot_walk.h"
#include "snapshot/details_line.h"

namespace driftmark::testing {
namespace {

const std::string kIndent(20, ' ');
constexpr long long kWrittenSeconds = 1056033005;  // 19-6-2003 14:30:05 UTC

std::string SizeAndCode(const DirectoryRecord& record) {
  std::string text;
  AppendNumber(text, record.Size());
  text += ' ';
  AppendAttributeCode(text, record.attributes);
  return text;
}

}  // namespace

Lines Join(std::initializer_list<Lines> parts) {
  Lines joined;
  for (const Lines& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// The rules are as long as the title: "New Files" gets nine dashes above and below. The empty line
// in front separates the section from whatever precedes it, and an empty list of entries stands
// for "No Changes".
Lines Section(const std::string& title, const Lines& entries) {
  std::string rule(title.size(), '-');
  return Join({{"", rule, title, rule, ""}, entries.empty() ? Lines{"No Changes", ""} : entries});
}

namespace {

// A closing part: its heading as a section's, the line that says what it means, an empty
// line, then each folder, its reason indented by 20 blanks and an empty line.
Lines FolderPart(const std::string& heading, const std::string& meaning, const FolderReasons& folders) {
  // With the meaning always in front, the list is never empty, so Section does not put "No
  // Changes" here even when there are no folders.
  Lines entries = {meaning, ""};
  for (const auto& [folder, reason] : folders) entries = Join({entries, {folder, std::string(20, ' ') + reason, ""}});
  return Section(heading, entries);
}

}  // namespace

Lines UnreadFoldersPart(const FolderReasons& folders) {
  // Adjacent literals join into one string: the meaning is a single line of the report, and the
  // blank ending a piece belongs to it.
  return FolderPart("Folders Not Read Fully",
                    "Their listings failed: their files are reported neither as new nor as deleted, and the new "
                    "files of subfolders that their listings did not give are missing.",
                    folders);
}

Lines FoldersNotCheckedPart(const FolderReasons& folders) {
  return FolderPart("Folders Not Checked",
                    "What lies below them could not be compared with the snapshot in full: each reason says what "
                    "was left out.",
                    folders);
}

Lines IgnoreRulesPart(const FolderReasons& rules) {
  return FolderPart("Ignore Rules",
                    "What these rules leave out was neither walked nor compared: it is reported neither as new, nor "
                    "as modified, nor as deleted.",
                    rules);
}

DriveScene::DriveScene() {
  platform.AddDrive('C', drive.Path());
  platform.AddDrive('D', work.Path());
  platform.diskSpace["C:\\"] = {0, 1000000};
}

std::string DriveScene::Put(const std::string& relative, const std::string& content) {
  std::string hostPath = drive.WriteFile(relative, content);
  // A fixed time keeps results independent of when the test runs. Putting a file again sets the
  // same time, so new content of equal length changes neither its size nor this time.
  SetFileTimes(hostPath, kWrittenSeconds);
  return hostPath;
}

std::string DriveScene::TakeSnapshotOfC(const IgnoreRules& rules) {
  // A host of its own keeps the snapshot's scan apart from `host`, which Find uses.
  RecordingHost snapshotHost;
  return TakeSnapshot(platform, snapshotHost, "C:\\", "D:\\Snapshots\\", rules).path;
}

FindChangesOutcome DriveScene::Find(const std::string& snapshotPath, ChangeOptions options, bool anyFileSystem,
                                    const IgnoreRules& rules) {
  return FindChanges(platform, host,
                     {.drivePath = "C:\\",
                      .reportDir = "D:\\Reports\\",
                      .snapshotPath = snapshotPath,
                      .snapshotName = NameOf(snapshotPath),
                      .options = options,
                      .anyFileSystem = anyFileSystem,
                      .rules = rules});
}

Lines DriveScene::ReportOf(const FindChangesOutcome& outcome) { return LinesOf(outcome.reportPath); }

// The path must be one that the platform can map to a host path.
Lines DriveScene::LinesOf(const std::string& programPath) { return ReadLines(*platform.HostPath(programPath)); }

// Takes the date from the platform's clock at the time of the call, so the clock must still stand
// where it stood for the search.
Lines DriveScene::Header(const std::string& snapshotPath) {
  std::string title = "Report of Changes on C:\\ as at " + ShortDateText(platform.now) + " compared against \"" +
                      NameOf(snapshotPath) + "\"";
  return {std::string(title.size(), '-'), title, std::string(title.size(), '-')};
}

Lines DriveScene::NoChanges(const std::string& snapshotPath) {
  return Join({Header(snapshotPath), Section("New Files"), Section("Modified Files"),
               Section("Deleted Files/Directories")});
}

std::string DriveScene::TimeText(FileTime time, const char* dateLabel, const char* timeLabel) {
  std::string text = dateLabel;
  AppendDate(text, LocalTimeOf(time));
  text += timeLabel;
  AppendTime(text, LocalTimeOf(time));
  return text;
}

// Describes the file as it is now, so it must still exist; a missing one throws instead of
// yielding a half-filled entry.
Lines DriveScene::NewEntry(const std::string& path) {
  std::optional<DirectoryRecord> now = platform.LookupFile(path);
  if (!now) throw std::runtime_error("no file " + path);
  return {path, kIndent + "File Size: " + SizeAndCode(*now),
          kIndent + TimeText(now->creationTime, "Creation Date: ", " Creation Time: "),
          kIndent + TimeText(now->lastWriteTime, "Last Modified Date: ", " Last Modified Time: "), ""};
}

// The file is gone by now, so everything comes from a record the caller kept from before the
// deletion. The blank that ends each detail line and the shorter "Modified" labels set this entry
// apart from a new file's.
Lines DriveScene::DeletedEntry(const std::string& path, const DirectoryRecord& stored) {
  return {path, kIndent + "File Size: " + SizeAndCode(stored) + " ",
          kIndent + TimeText(stored.creationTime, "Creation Date: ", " Creation Time: ") + " ",
          kIndent + TimeText(stored.lastWriteTime, "Modified Date: ", " Modified Time: "), ""};
}

// `stored` must be looked up before the file is changed, since the new size and code are read
// here.
Lines DriveScene::ModifiedEntry(const std::string& path, const DirectoryRecord& stored) {
  std::optional<DirectoryRecord> now = platform.LookupFile(path);
  if (!now) throw std::runtime_error("no file " + path);
  return {path, kIndent + "Old File Size: " + SizeAndCode(stored) + " New File Size: " + SizeAndCode(*now), ""};
}

}  // namespace driftmark::testing
