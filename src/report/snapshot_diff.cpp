#include "report/snapshot_diff.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "report/change_list.h"
#include "report/closing_part.h"
#include "report/deleted_section.h"
#include "report/entry_writers.h"
#include "report/report_file.h"
#include "report/report_header.h"
#include "report/report_section.h"
#include "scan/cancel_poll.h"
#include "scan/name_order.h"
#include "scan/path_table.h"
#include "scan/progress.h"
#include "scan/status_texts.h"
#include "snapshot/snapshot_format.h"
#include "snapshot/snapshot_lines.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record_file.h"

namespace driftmark {
namespace {

// What a snapshot's third line and its file tell: the drive, and what its progress is
// measured against.
struct SnapshotHead {
  std::string drivePath;
  std::uint64_t fileBytes = 0;
  FileTime written = 0;
  std::optional<SnapshotRecord> record;  // once read: none for a snapshot without one
};

SnapshotHead ReadHead(Platform& platform, const std::string& path) {
  std::vector<std::string> lines = ReadFirstLines(platform.OpenFile(path), 3);
  std::string root = DriveRootOf(lines[2]);
  if (!StartsWithDriveRoot(root) || !RecordsDrive(lines[2], root))
    throw IoError(path, "no snapshot: its third line does not read \"" + std::string(kFolderLabel) +
                            "\" and the root of a drive");
  std::optional<DirectoryRecord> file = platform.LookupFile(path);
  if (!file) throw IoError(path, ENOENT);
  return {root, file->Size(), file->lastWriteTime, std::nullopt};
}

// The two snapshots' heads, once they show that both are of one drive.
struct SnapshotPair {
  SnapshotHead older;
  SnapshotHead newer;
};

SnapshotPair ReadPair(Platform& platform, const SnapshotDiffJob& job) {
  SnapshotPair pair{ReadHead(platform, job.oldPath), ReadHead(platform, job.newPath)};
  if (pair.newer.drivePath != pair.older.drivePath)
    throw IoError(job.newPath, "a snapshot of " + pair.newer.drivePath + ", not of " + pair.older.drivePath +
                                   " as the older one is");
  pair.older.record = LoadSnapshotRecord(platform, job.oldPath);
  pair.newer.record = LoadSnapshotRecord(platform, job.newPath);
  const std::optional<SnapshotRecord>& older = pair.older.record;
  const std::optional<SnapshotRecord>& newer = pair.newer.record;
  // Two file systems under one letter, as a letter given again: their files are not each other's.
  if (older && newer && !job.anyFileSystem && !older->fileSystem.Matches(newer->fileSystem))
    throw IoError(job.newPath, "taken of the file system at " + newer->fileSystem.Description() +
                                   ", the older snapshot of the one at " + older->fileSystem.Description() +
                                   ": snapshots are compared only with those of the same file system");
  return pair;
}

// The newer snapshot's entries, held to be struck off as the older one lists them: each folder
// by its path (trailing backslash kept), each file by its path carrying its details line.
// Reading is progress 0 to 50 %, by the bytes read of the file. False when cancelled.
bool ReadNewer(SnapshotLines& reader, std::uint64_t fileBytes, bool keepDetails, ScanHost& host,
               IgnoredEntries& ignored, PathTable& newer) {
  ProgressMeter progress(host, fileBytes, 100);
  CancelPoll poll(host);
  std::string line;
  std::string details;
  while (reader.Next(line)) {
    if (poll.Cancelled()) return false;
    std::string_view path;
    EntryKind kind = ClassifyLine(line, path);
    if (kind == EntryKind::kFile) {
      reader.NextDetails(details);
      if (!ignored.LeavesOut(path)) newer.Insert(path, keepDetails ? std::string_view(details) : std::string_view());
      progress.Reach(reader.Position());
    } else if (kind == EntryKind::kFolder) {
      host.ShowStatus(ScanText(1, path));
      if (!ignored.LeavesOut(path)) newer.Insert(path);
    }
  }
  return true;
}

// A modified file keeps both its details lines, the older's and the newer's, joined by an LF,
// which no line holds.
struct Findings {
  ChangeList modified;
  ChangeList deleted;
  bool cancelled = false;
};

// Reads the older snapshot line by line: every entry that the newer one holds is struck off it,
// a file whose details line differs there is modified, and every entry that the newer one
// lacks is deleted. Progress 50 to 100 %, by the bytes read of the file.
Findings CompareOlder(SnapshotLines& reader, std::uint64_t fileBytes, const SnapshotDiffJob& job, ScanHost& host,
                      IgnoredEntries& ignored, PathTable& newer) {
  const ChangeOptions& options = job.options;
  auto found = [&](ChangeList& list, ChangeAction action, std::string_view path, std::string_view before,
                   std::string_view now) {
    if (action == ChangeAction::kUpdated) list.Add(path, std::string(before) + "\n" + std::string(now));
    else list.Add(path, before);
    if (job.sink) job.sink->Found(action, path, before, now, "");
  };
  Findings findings;
  ProgressMeter progress(host, fileBytes, 100, 50);
  CancelPoll poll(host);
  std::string line;
  std::string details;
  while (reader.Next(line)) {
    if (poll.Cancelled()) {
      findings.cancelled = true;
      break;
    }
    std::string_view path;
    EntryKind kind = ClassifyLine(line, path);
    if (kind != EntryKind::kNone && ignored.LeavesOut(path)) {
      if (kind == EntryKind::kFile) reader.NextDetails(details);
    } else if (kind == EntryKind::kFile) {
      reader.NextDetails(details);
      std::optional<std::string_view> recorded = newer.Find(path);
      if (recorded && options.wantModified && *recorded != details)
        found(findings.modified, ChangeAction::kUpdated, path, details, *recorded);
      if (!recorded && options.wantDeleted) found(findings.deleted, ChangeAction::kDeleted, path, details, "");
      newer.Erase(path);
      progress.Reach(reader.Position());
    } else if (kind == EntryKind::kFolder) {
      host.ShowStatus(ScanText(2, path));
      if (!newer.Erase(path) && options.wantDeleted) found(findings.deleted, ChangeAction::kDeleted, path, "", "");
    }
  }
  return findings;
}

// The entries of the newer snapshot left after the older one struck its own off, in name order.
std::int64_t WriteNewSection(TextWriter& report, const PathTable& newer, ChangeSink* sink) {
  ReportSection section(report, "New Files");
  std::vector<PathTable::Handle> left = newer.Handles();
  for (std::size_t index : NameOrder(left.size(), [&](std::size_t i) { return newer.View(left[i]); })) {
    PathTable::Handle entry = left[index];
    if (section.BeginEntry(newer.View(entry))) WriteNewFileEntry(RecordedValues(newer.Carried(entry)), report);
    if (sink) sink->Found(ChangeAction::kCreated, newer.View(entry), "", newer.Carried(entry), "");
  }
  return section.End();
}

std::int64_t WriteModifiedSection(TextWriter& report, const ChangeList& modified) {
  ReportSection section(report, "Modified Files");
  modified.ForEach([&](std::string_view path, std::string_view both) {
    std::size_t split = both.find('\n');
    if (section.BeginEntry(path))
      WriteModifiedFileEntry(RecordedValues(both.substr(split + 1)), report, both.substr(0, split));
  });
  return section.End();
}

ChangesWritten WriteDiff(Platform& platform, ScanHost& host, const SnapshotDiffJob& job, const SnapshotPair& pair,
                         TextWriter& report) {
  std::string newerDate = ShortDateText(LocalTimeOf(pair.newer.written));
  WriteReportHeader(report, pair.older.drivePath, newerDate, NameOf(job.oldPath));
  host.SetProgressRange(1, ProgressMeter::kUnits);
  host.SetProgressPosition(1);
  const ChangeOptions& options = job.options;
  IgnoreRules olderRules = pair.older.record ? pair.older.record->ignoreRules : IgnoreRules();
  IgnoreRules newerRules = pair.newer.record ? pair.newer.record->ignoreRules : IgnoreRules();
  IgnoreRules applied = olderRules;
  applied.AddAll(newerRules);
  IgnoredEntries ignored(applied, pair.older.drivePath);
  PathTable newer;
  // Each snapshot with a record is checked against it as it is read: whole as written.
  Checksum newerRead, olderRead;
  SnapshotLines newerLines(OpenSnapshot(platform, job.newPath, pair.newer.record, newerRead), job.newPath);
  bool keepDetails = options.wantNew || options.wantModified;
  if (!ReadNewer(newerLines, pair.newer.fileBytes, keepDetails, host, ignored, newer))
    return {true, {}, std::nullopt, {}};
  if (pair.newer.record) CheckRecordBinding(job.newPath, *pair.newer.record, newerRead);
  SnapshotLines olderLines(OpenSnapshot(platform, job.oldPath, pair.older.record, olderRead), job.oldPath);
  Findings findings = CompareOlder(olderLines, pair.older.fileBytes, job, host, ignored, newer);
  ChangesWritten written{findings.cancelled, {}, std::nullopt, {}};
  if (findings.cancelled) return written;
  if (pair.older.record) CheckRecordBinding(job.oldPath, *pair.older.record, olderRead);
  if (options.wantNew) written.counts.newEntries = WriteNewSection(report, newer, job.sink);
  if (options.wantModified) written.counts.modifiedEntries = WriteModifiedSection(report, findings.modified);
  if (options.wantDeleted) written.counts.deletedEntries = WriteDeletedSection(report, findings.deleted);
  WriteIgnoreRules(report, olderRules, newerRules, RuleSides::kTwoSnapshots);
  return written;
}

}  // namespace

SnapshotDiffOutcome DiffSnapshots(Platform& platform, ScanHost& host, const SnapshotDiffJob& job) {
  host.SetStopRequested(false);
  LocalTime now = platform.Now();
  SnapshotPair pair = ReadPair(platform, job);
  SnapshotDiffOutcome outcome;
  outcome.drivePath = pair.older.drivePath;
  outcome.reportPath = WriteChangesFile(platform, host, job.reportDir, outcome.drivePath, now, outcome,
                                        [&](TextWriter& report) {
                                          return WriteDiff(platform, host, job, pair, report);
                                        });
  return outcome;
}

SnapshotDiffOutcome WriteDiffReport(Platform& platform, ScanHost& host, const SnapshotDiffJob& job,
                                    TextWriter& report) {
  SnapshotPair pair = ReadPair(platform, job);
  SnapshotDiffOutcome outcome;
  outcome.drivePath = pair.older.drivePath;
  static_cast<ChangesWritten&>(outcome) = WriteDiff(platform, host, job, pair, report);
  return outcome;
}

}  // namespace driftmark
