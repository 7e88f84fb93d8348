#include "report/find_changes.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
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
#include "report/snapshot_gaps.h"
#include "scan/cancel_poll.h"
#include "scan/current_state_index.h"
#include "scan/length_buckets.h"
#include "scan/packed_details.h"
#include "scan/path_resolver.h"
#include "scan/progress.h"
#include "scan/status_texts.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_format.h"
#include "snapshot/snapshot_lines.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record_file.h"

namespace driftmark {
namespace {

struct Findings {
  ChangeList modified;
  // What changed in the deep fields of a modified file, by its path, where the snapshot has a
  // deep record and anything did.
  std::map<std::string, std::string, std::less<>> deepChanges;
  bool deepCompared = false;  // the snapshot has a deep record
  ChangeList deleted;
  std::vector<std::string> mountRoots;  // folders where another file system is mounted now
  bool cancelled = false;
};

// What a look-up says of an entry that the snapshot lists.
enum class Presence { kThere, kGone, kUnknown };

Presence PresenceOf(LookupStatus status, const DirectoryRecord& record, bool asFolder) {
  if (status == LookupStatus::kUnknown) return Presence::kUnknown;
  // A file that is a folder now, or a folder that is a file now, is gone as what it was.
  bool there = status == LookupStatus::kFound && record.IsDirectory() == asFolder;
  return there ? Presence::kThere : Presence::kGone;
}

// The folders whose listings failed in the walk for new files. A file of one of them is
// neither new nor deleted: what the listing did not give cannot be told.
class UnreadFolderSet {
 public:
  explicit UnreadFolderSet(const std::vector<UnreadFolder>& folders) {
    for (const UnreadFolder& folder : folders) paths_.insert(folder.path);
  }

  bool HoldsFile(std::string_view path) const {
    if (paths_.empty() || path.ends_with('\\')) return false;
    return paths_.contains(path.substr(0, path.rfind('\\') + 1));
  }
  bool Holds(std::string_view folderPath) const { return paths_.contains(folderPath); }

 private:
  std::set<std::string, std::less<>> paths_;
};

// Reads the snapshot line by line: every entry that still exists is struck off the index of
// what exists now (when new files are wanted), every file that exists is compared with its
// stored details line, and every entry that is gone is deleted. An entry whose existence
// cannot be told is struck off, and neither compared nor deleted. An entry that the index
// holds is taken from it, as the walk found it, so that the drive is walked once; only the
// others (gone, or below a folder the walk could not list) are looked up.
class SnapshotComparison {
 public:
  SnapshotComparison(Platform& platform, ScanHost& host, const FindChangesJob& job, LengthBuckets* current,
                     const UnreadFolderSet& unread, IgnoredEntries& ignored, DeepRecordReader* deep)
      : host_(host),
        job_(job),
        current_(current),
        unread_(unread),
        ignored_(ignored),
        resolver_(platform),
        deep_(deep) {}

  // The progress moves with the position in the snapshot, of snapshotBytes in all: the work
  // done, where the sizes that it records would race ahead past sparse files.
  Findings Run(SnapshotLines& reader, std::uint64_t snapshotBytes) {
    host_.SetProgressRange(1, ProgressMeter::kUnits);
    host_.SetProgressPosition(1);
    bool wantNew = job_.options.wantNew;
    ProgressMeter progress(host_, snapshotBytes, wantNew ? 100 : 50, wantNew ? 50 : 0);
    CancelPoll poll(host_);
    std::string line;
    // Polled before each line is read, the first one included: the walk's end and the start of
    // the reading leave no stretch where a key held is not seen.
    for (;;) {
      if (poll.Cancelled()) {
        findings_.cancelled = true;
        break;
      }
      if (!reader.Next(line)) break;
      std::string_view path;
      EntryKind kind = ClassifyLine(line, path);
      if (kind != EntryKind::kNone) CheckOnDrive(path, reader);
      if (kind == EntryKind::kFile && deep_) recordedDeep_ = deep_->Next(path);
      if (kind != EntryKind::kNone && ignored_.LeavesOut(path)) {
        if (kind == EntryKind::kFile) ReadDetails(reader);
      } else if (kind == EntryKind::kFile) {
        CompareFile(path, reader);
      } else if (kind == EntryKind::kFolder) {
        CompareFolder(path);
      }
      progress.Reach(reader.Position());
    }
    findings_.mountRoots = resolver_.MountRootsMet();
    findings_.deepCompared = deep_ != nullptr;
    return std::move(findings_);
  }

 private:
  // The file's details line follows its "File: " line. One that is missing reads as empty and
  // is compared as it stands; where an entry stands in its place, that entry is read next.
  void CompareFile(std::string_view path, SnapshotLines& reader) {
    Presence presence = PresenceOf(Lookup(path), record_, false);
    if (presence == Presence::kGone && unread_.HoldsFile(path)) presence = Presence::kUnknown;
    if (presence != Presence::kGone && current_) current_->Remove(path);
    ReadDetails(reader);
    if (presence == Presence::kThere && job_.options.wantModified) {
      described_.clear();
      AppendDetailsLine(described_, record_, localTimes_);
      std::string deepChanges = deep_ ? DeepChangesOf(path) : std::string();
      if (details_ != described_ || !deepChanges.empty()) Modified(path, std::move(deepChanges));
    }
    if (presence == Presence::kGone && job_.options.wantDeleted) Deleted(path, details_);
  }

  // What differs from the deep record: looked up afresh, as the index of the drive keeps no
  // deep fields. A file gone since is left to the seed's fields. Bytes are read where the
  // record holds their digest, with its kind of digest.
  std::string DeepChangesOf(std::string_view path) {
    if (resolver_.Lookup(path, deepNow_) != LookupStatus::kFound) return {};
    DeepFields& now = deepNow_.deep;
    if (now.IsLink()) now.linkTarget = resolver_.LinkTarget(path).value_or("");
    std::optional<DigestKind> kind = DigestKindOf(recordedDeep_.contents);
    if (kind && now.IsRegular())
      now.contents = resolver_.Contents(path, *kind)
                         .value_or(std::string(DigestName(*kind)) + ":!the folder that holds it cannot be entered");
    return DeepChanges(recordedDeep_, now);
  }

  void Modified(std::string_view path, std::string deepChanges) {
    findings_.modified.Add(path, details_);
    if (job_.sink) job_.sink->Found(ChangeAction::kUpdated, path, details_, described_, deepChanges);
    if (!deepChanges.empty()) findings_.deepChanges.emplace(path, std::move(deepChanges));
  }

  void Deleted(std::string_view path, std::string_view details) {
    findings_.deleted.Add(path, details);
    if (job_.sink) job_.sink->Found(ChangeAction::kDeleted, path, details, "", "");
  }

  // The file's details line into details_: one that is missing reads as empty; where an entry
  // stands in its place, that entry is read next.
  void ReadDetails(SnapshotLines& reader) {
    std::string_view entryPath;
    if (reader.Next(details_) && ClassifyLine(details_, entryPath) != EntryKind::kNone) {
      reader.HandBack(details_);
      details_.clear();
    }
  }

  // Into record_. The index tells a folder by the backslash that ends its path.
  LookupStatus Lookup(std::string_view path) {
    std::optional<std::string_view> indexed = current_ ? current_->Find(path) : std::nullopt;
    if (!indexed) return resolver_.Lookup(path, record_);
    record_.mountRoot = false;
    if (indexed->empty()) record_.attributes = kDirectory;
    else PackedDetails::Unpack(*indexed, record_);
    return LookupStatus::kFound;
  }

  // An entry off the drive would be looked up where it points: a crafted or damaged snapshot
  // must not have another drive's files reported as this one's.
  void CheckOnDrive(std::string_view path, const SnapshotLines& reader) const {
    if (!path.starts_with(job_.drivePath))
      throw IoError(job_.snapshotPath, "line " + std::to_string(reader.LineNumber()) + " names \"" +
                                           std::string(path) + "\", which is not on " + job_.drivePath +
                                           ": a snapshot of a drive lists only its paths");
  }

  void CompareFolder(std::string_view path) {
    host_.ShowStatus(ScanText(job_.options.wantNew ? 2 : 1, path));
    Presence presence = PresenceOf(Lookup(path), record_, true);
    if (presence == Presence::kGone && job_.options.wantDeleted) Deleted(path, "");
    if (presence != Presence::kGone && current_) current_->Remove(path);
  }

  ScanHost& host_;
  const FindChangesJob& job_;
  LengthBuckets* current_;
  const UnreadFolderSet& unread_;
  IgnoredEntries& ignored_;
  PathResolver resolver_;
  DeepRecordReader* deep_;  // null where the snapshot has no deep record
  DeepFields recordedDeep_;  // of the file being compared
  DirectoryRecord deepNow_;
  Findings findings_;
  DirectoryRecord record_;
  std::string details_;
  std::string described_;
  LocalTimes localTimes_;
};

// Looks a file listed as new or modified up again; when it is gone by now (or a folder),
// its entry says so instead of showing a record.
bool LookUpAgain(PathResolver& resolver, std::string_view path, DirectoryRecord& record, TextWriter& report) {
  LookupStatus status = resolver.Lookup(path, record);
  if (status == LookupStatus::kFound && !record.IsDirectory()) return true;
  WriteUnavailableFileEntry(report, status == LookupStatus::kUnknown ? status : LookupStatus::kMissing);
  return false;
}

// What is left in the index, but for what cannot be told; the sink hears of each entry with
// the values that the report shows.
std::int64_t WriteNewSection(Platform& platform, TextWriter& report, const LengthBuckets& current,
                             const UnreadFolderSet& unread, const SnapshotGaps* gaps, ChangeSink* sink) {
  ReportSection section(report, "New Files");
  PathResolver resolver(platform);
  DirectoryRecord record;
  LocalTimes localTimes;
  std::string now;
  current.ForEachEntry(1, [&](std::string_view path) {
    if (unread.HoldsFile(path) || (gaps && gaps->Hides(path))) return;
    now.clear();
    if (section.BeginEntry(path) && LookUpAgain(resolver, path, record, report)) {
      WriteNewFileEntry(record, report);
      if (sink) AppendDetailsLine(now, record, localTimes);
    }
    if (sink) sink->Found(ChangeAction::kCreated, path, "", now, "");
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
  if (options.wantNew) counts.newEntries = WriteNewSection(platform, report, *current, unread, gaps, job.sink);
  if (options.wantModified) {
    ReportSection section(report, "Modified Files");
    PathResolver resolver(platform);
    findings.modified.ForEach([&](std::string_view path, std::string_view details) {
      auto deep = findings.deepChanges.find(path);
      if (section.BeginEntry(path) && LookUpAgain(resolver, path, record, report))
        WriteModifiedFileEntry(record, report, details, deep == findings.deepChanges.end() ? "" : deep->second);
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
// system is mounted now.
std::vector<FolderNotChecked> FoldersNotChecked(const std::optional<SnapshotRecord>& record, const FindChangesJob& job,
                                                const UnreadFolderSet& unreadNow, IgnoredEntries& ignored,
                                                const Findings& findings) {
  std::vector<FolderNotChecked> folders;
  if (record && job.options.wantNew)
    for (const FolderNotReadFully& folder : record->notReadFully)
      if (!unreadNow.Holds(folder.path) && !ignored.LeavesOut(folder.path))
        folders.push_back({folder.path, NotReadFullyBySnapshotText(folder.error)});
  for (const std::string& root : findings.mountRoots) folders.push_back({root, kMountedThereText});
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
  if (job.options.wantNew) {
    current.emplace();
    written.walked = IndexCurrentState(platform, host, job.drivePath, *current, applied);
    // An index cut short would pass what it missed over as neither new nor there: a cancel of
    // the walk, even by an Escape let go at once, cancels the pass.
    written.cancelled = written.walked->cancelled;
    if (written.cancelled) return written;
  }
  LengthBuckets* index = current ? &*current : nullptr;
  std::vector<UnreadFolder> unreadFolders = written.walked ? written.walked->unreadFolders : std::vector<UnreadFolder>{};
  UnreadFolderSet unread(unreadFolders);
  Findings findings = SnapshotComparison(platform, host, job, index, unread, ignored, deep.get())
                          .Run(snapshot, snapshotFile ? snapshotFile->Size() : 0);
  written.cancelled = findings.cancelled;
  if (written.cancelled) return written;
  if (record) CheckRecordBinding(job.snapshotPath, *record, read);
  if (deep) deep->End();
  std::optional<SnapshotGaps> gaps;
  if (index) index->Gather();
  if (record && index) gaps.emplace(record->notReadFully, *index);
  written.counts = WriteSections(platform, report, job, index, unread, gaps ? &*gaps : nullptr, findings);
  WriteUnreadFolders(report, unreadFolders);
  written.notChecked = FoldersNotChecked(record, job, unread, ignored, findings);
  WriteFoldersNotChecked(report, written.notChecked);
  WriteIgnoreRules(report, record ? record->ignoreRules : IgnoreRules(), job.rules);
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
