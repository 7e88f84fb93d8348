#include "report/find_changes.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "report/change_list.h"
#include "report/closing_part.h"
#include "report/deep_fields_now.h"
#include "report/deleted_section.h"
#include "report/drive_side.h"
#include "report/entry_writers.h"
#include "report/report_file.h"
#include "report/report_format.h"
#include "report/report_header.h"
#include "report/report_section.h"
#include "report/snapshot_comparison.h"
#include "report/snapshot_gaps.h"
#include "scan/length_buckets.h"
#include "scan/path_resolver.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_format.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record_file.h"

namespace driftmark {
namespace {

// Looks a file listed as new or modified up again; when it is gone by now (or a folder),
// its entry says so instead of showing a record.
bool LookUpAgain(PathResolver& resolver, std::string_view path, DirectoryRecord& record, TextWriter& report) {
  LookupStatus status = resolver.Lookup(path, record);
  if (status == LookupStatus::kFound && !record.IsDirectory()) return true;
  WriteUnavailableFileEntry(report, status == LookupStatus::kUnknown ? status : LookupStatus::kMissing);
  return false;
}

// What is left in the index, but for what cannot be told; the sink hears of each entry with
// the values that the report shows, and, where the snapshot has a deep record, its deep
// fields as the record would hold them.
std::int64_t WriteNewSection(Platform& platform, TextWriter& report, const LengthBuckets& current,
                             const UnreadFolderSet& unread, const SnapshotGaps* gaps, ChangeSink* sink,
                             const Findings& findings) {
  ReportSection section(report, kNewFilesTitle);
  PathResolver resolver(platform);
  DirectoryRecord record;
  LocalTimes localTimes;
  std::string now;
  current.ForEachEntry(1, [&](std::string_view path) {
    if (unread.HoldsFile(path) || (gaps && gaps->Hides(path))) return;
    now.clear();
    DeepState deep;
    if (section.BeginEntry(path) && LookUpAgain(resolver, path, record, report)) {
      WriteNewFileEntry(record, report);
      if (sink) AppendDetailsLine(now, record, localTimes);
      if (sink && findings.deepCompared) {
        CompleteDeepFields(resolver, path, record.deep, findings.contentsKind);
        deep.now = &record.deep;
      }
    }
    if (sink) sink->Found(ChangeAction::kCreated, path, {.now = now}, deep);
  });
  return section.End();
}

DeepChangeCounts DeepChangeCountsOf(const Findings& findings) {
  DeepChangeCounts counts;
  for (const auto& [path, changed] : findings.deepChanges) counts.Add(changed);
  return counts;
}

ChangeCounts WriteSections(Platform& platform, TextWriter& report, const FindChangesJob& job,
                           LengthBuckets* current, const UnreadFolderSet& unread, const SnapshotGaps* gaps,
                           const Findings& findings) {
  const ChangeOptions& options = job.options;
  ChangeCounts counts;
  DirectoryRecord record;
  if (options.wantNew) counts.newEntries = WriteNewSection(platform, report, *current, unread, gaps, job.sink, findings);
  if (options.wantModified) {
    ReportSection section(report, kModifiedFilesTitle);
    PathResolver resolver(platform);
    findings.modified.ForEach([&](const ChangeEntry& entry) {
      std::string_view path = entry.path;
      auto deep = findings.deepChanges.find(path);
      const std::vector<DeepChange>& deepChanges = deep == findings.deepChanges.end() ? kNoDeepChanges : deep->second;
      if (path.ends_with('\\')) {
        section.BeginDetailedEntry(path);
        WriteModifiedFolderEntry(report, deepChanges);
      } else if (section.BeginEntry(path) && LookUpAgain(resolver, path, record, report)) {
        WriteModifiedFileEntry(record, report, entry.stored, deepChanges);
      }
    });
    counts.modifiedEntries = section.End();
    if (findings.deepCompared) counts.deepChanges = DeepChangeCountsOf(findings);
  }
  if (options.wantDeleted) counts.deletedEntries = WriteDeletedSection(report, findings.deleted);
  return counts;
}

// That the snapshot's third line shows it is of this drive: a file of another drive, or none
// at all, would list every file of the drive as new.
void CheckSnapshotOfDrive(Platform& platform, const FindChangesJob& job) {
  std::vector<std::string> lines = ReadFirstLines(platform.OpenFile(job.snapshotPath), 3);
  if (lines[0].size() >= kMaxHeaderLine)
    throw IoError(job.snapshotPath, "its first line is longer than " + std::to_string(kMaxHeaderLine) +
                                        " bytes: no snapshot's count of used bytes is");
  if (!RecordsDrive(lines[2], job.drivePath))
    throw IoError(job.snapshotPath, "not a snapshot of " + job.drivePath + ": its third line does not read \"" +
                                        std::string(kFolderLabel) + job.drivePath + "\"");
}

// The snapshot's record, when it has one, once it shows that the snapshot is of the file
// system under its letter now (unless the job compares with any). That the snapshot is whole
// as written is checked as the comparison reads it.
std::optional<SnapshotRecord> CheckedRecord(Platform& platform, const FindChangesJob& job) {
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(platform, job.snapshotPath);
  if (record && !job.anyFileSystem) CheckSameFileSystem(platform, job.snapshotPath, *record);
  return record;
}

// The folders that the report names as not checked: those the snapshot could not read fully
// (only where new files were looked for: nothing else of theirs was left out), but for those
// that the walk could not read fully either and are named so, then those where another file
// system is mounted now, then those that look-ups could not enter (but for those the walk
// names), then the files whose bytes could not be compared.
std::vector<FolderNotChecked> FoldersNotChecked(const std::optional<SnapshotRecord>& record, const FindChangesJob& job,
                                                const UnreadFolderSet& unreadNow, IgnoredEntries& ignored,
                                                const Findings& findings) {
  std::vector<FolderNotChecked> folders;
  if (record && job.options.wantNew)
    for (const FolderNotReadFully& folder : record->notReadFully)
      if (!unreadNow.Holds(folder.path) && !ignored.LeavesOut(folder.path))
        folders.push_back({folder.path, NotReadFullyBySnapshotText(folder.error)});
  for (const std::string& root : findings.mountRoots) folders.push_back({root, kMountedThereText});
  for (const UnreadFolder& folder : findings.notEntered)
    if (!unreadNow.Holds(folder.path)) folders.push_back({folder.path, NotEnteredText(folder.error.number)});
  folders.insert(folders.end(), findings.contentsNotChecked.begin(), findings.contentsNotChecked.end());
  return folders;
}

// Everything after the header: the optional index of the drive, the comparison, the sections.
ChangesWritten CompareAndReport(Platform& platform, ScanHost& host, const FindChangesJob& job,
                                const std::optional<SnapshotRecord>& record, TextWriter& report) {
  // The snapshot is opened before the drive is walked: one that cannot be opened fails the
  // pass before any folder is listed.
  Checksum read;
  SnapshotLines snapshot(OpenSnapshot(platform, job.snapshotPath, record, read), job.snapshotPath);
  std::optional<DirectoryRecord> snapshotFile = platform.LookupFile(job.snapshotPath);
  std::unique_ptr<DeepRecordReader> deep = OpenDeepRecord(platform, job.snapshotPath, record);
  ChangesWritten written;
  IgnoreRules applied = job.rules;
  if (record) applied.AddAll(record->ignoreRules);
  IgnoredEntries ignored(applied, job.drivePath);
  std::optional<LengthBuckets> current;
  if (job.options.wantNew) current.emplace();
  LengthBuckets* index = current ? &*current : nullptr;
  DriveSide drive(platform);
  const UnreadFolderSet& unread = drive.Unread();
  bool wantNew = job.options.wantNew;
  ComparedSnapshot compared{.path = job.snapshotPath,
                            .record = record,
                            .lines = snapshot,
                            .bytes = snapshotFile ? snapshotFile->Size() : 0,
                            .drivePath = job.drivePath,
                            .deep = deep.get()};
  // After the walk, the snapshot's rest is the second half of the progress; without it, all.
  ComparisonShown shown{
      .scanPass = wantNew ? 2 : 1, .percentDivisor = wantNew ? 100 : 50, .percentOffset = wantNew ? 50 : 0};
  SnapshotComparison comparison(platform, host, job.options, job.sink, compared, ignored, drive, index, job.byIndex,
                                shown);
  if (wantNew) {
    written.walked = WalkCurrentState(platform, host, job.drivePath, comparison, applied);
    // A walk cut short would pass what it missed over as neither new nor there: a cancel of
    // the walk, even by an Escape let go at once, cancels the pass.
    written.cancelled = written.walked->cancelled;
    if (written.cancelled) return written;
  }
  std::vector<UnreadFolder> unreadFolders = written.walked ? written.walked->unreadFolders : std::vector<UnreadFolder>{};
  host.SetProgressRange(1, ProgressMeter::kUnits);
  host.SetProgressPosition(1);
  Findings findings = comparison.Finish();
  written.cancelled = findings.cancelled;
  if (written.cancelled) return written;
  findings.mountRoots = drive.MountRootsMet();
  findings.notEntered = drive.FoldersNotEnteredMet();
  if (record) CheckRecordBinding(platform, job.snapshotPath, *record, read);
  if (deep) deep->End();
  std::optional<SnapshotGaps> gaps;
  if (index) index->Gather();
  if (record && index) gaps.emplace(record->notReadFully);
  if (gaps && !gaps->Empty())
    index->ForEachEntry(1, [&](std::string_view path) {
      if (path.ends_with('\\')) gaps->AddLackingFolder(path);
    });
  written.counts = WriteSections(platform, report, job, index, unread, gaps ? &*gaps : nullptr, findings);
  WriteUnreadFolders(report, unreadFolders);
  written.notChecked = FoldersNotChecked(record, job, unread, ignored, findings);
  WriteFoldersNotChecked(report, written.notChecked);
  WriteIgnoreRules(report, record ? record->ignoreRules : IgnoreRules(), job.rules);
  WriteSignatureVerified(report, job.signedBy);
  return written;
}

}  // namespace

ChangesWritten WriteChangesReport(Platform& platform, ScanHost& host, const FindChangesJob& job,
                                  const LocalTime& today, TextWriter& report) {
  WriteReportHeader(report, job.drivePath, ShortDateText(today), job.snapshotName);
  CheckSnapshotOfDrive(platform, job);
  std::optional<SnapshotRecord> record = CheckedRecord(platform, job);
  return CompareAndReport(platform, host, job, record, report);
}

FindChangesOutcome FindChanges(Platform& platform, ScanHost& host, const FindChangesJob& job) {
  host.SetStopRequested(false);
  LocalTime now = platform.Now();
  FindChangesOutcome outcome;
  outcome.reportPath = WriteChangesFile(platform, host, job.reportDir, job.drivePath, now, outcome,
                                        [&](TextWriter& report) {
                                          return WriteChangesReport(platform, host, job, now, report);
                                        });
  return outcome;
}

}  // namespace driftmark
