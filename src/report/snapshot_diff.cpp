#include "report/snapshot_diff.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include "platform/io_error.h"
#include "platform/name_order.h"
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

// A snapshot's entries one by one, each file's with its details line, but for those that
// the rules leave out.
class SnapshotEntries {
 public:
  SnapshotEntries(SnapshotLines& lines, IgnoredEntries& ignored) : lines_(lines), ignored_(ignored) {}

  // The next entry; false after the last.
  bool Next() {
    while (lines_.Next(line_)) {
      kind_ = ClassifyLine(line_, path_);
      if (kind_ == EntryKind::kNone) continue;
      lineNumber_ = lines_.LineNumber();
      if (kind_ == EntryKind::kFile) lines_.NextDetails(details_);
      else details_.clear();
      if (!ignored_.LeavesOut(path_)) return true;
    }
    return false;
  }
  std::string_view Path() const { return path_; }
  std::string_view Details() const { return details_; }
  EntryKind Kind() const { return kind_; }
  std::uint64_t Position() const { return lines_.Position(); }
  // The number of the entry's own line, from 1.
  std::uint64_t LineNumber() const { return lineNumber_; }

 private:
  SnapshotLines& lines_;
  IgnoredEntries& ignored_;
  std::string line_;
  std::uint64_t lineNumber_ = 0;
  std::string_view path_;  // in line_
  EntryKind kind_ = EntryKind::kNone;
  std::string details_;
};

// A hand-edited snapshot may list an entry twice: it is named, as its second listing would
// otherwise read as the entry deleted, or pass for a snapshot that was whole.
[[noreturn]] void ListedTwice(const std::string& snapshotPath, const SnapshotEntries& entry) {
  throw IoError(snapshotPath, "line " + std::to_string(entry.LineNumber()) + " lists \"" + std::string(entry.Path()) +
                                  "\" a second time: a snapshot lists each entry once");
}

enum class NewerOrder { kWalkOrder, kOther, kCancelled };

// Whether the newer snapshot lists its entries in the walk's order (WalkOrderLess), read to
// its end or to its first entry out of that order: only then can the older one be read beside
// it, each entry of the newer one held until the older one passes it. Progress 0 to 50 %, by
// the bytes read of the file.
NewerOrder OrderOfNewer(SnapshotLines& reader, std::uint64_t fileBytes, ScanHost& host, IgnoredEntries& ignored) {
  ProgressMeter progress(host, fileBytes, 100);
  CancelPoll poll(host);
  SnapshotEntries entries(reader, ignored);
  std::string previous;
  for (bool first = true; entries.Next(); first = false) {
    if (poll.Cancelled()) return NewerOrder::kCancelled;
    if (entries.Kind() == EntryKind::kFolder) host.ShowStatus(ScanText(1, entries.Path()));
    if (!first && !WalkOrderLess(previous, entries.Path())) return NewerOrder::kOther;
    previous.assign(entries.Path());
    progress.Reach(entries.Position());
  }
  return NewerOrder::kWalkOrder;
}

// The newer snapshot's entries, held to be struck off as the older one lists them: each folder
// by its path (trailing backslash kept), each file by its path carrying its details line.
// Reading is progress 0 to 50 %, by the bytes read of the file. False when cancelled. Throws
// IoError naming the line of an entry listed twice.
bool ReadNewer(SnapshotLines& reader, const std::string& path, std::uint64_t fileBytes, bool keepDetails,
               ScanHost& host, IgnoredEntries& ignored, PathTable& newer) {
  ProgressMeter progress(host, fileBytes, 100);
  CancelPoll poll(host);
  SnapshotEntries entries(reader, ignored);
  while (entries.Next()) {
    if (poll.Cancelled()) return false;
    bool folder = entries.Kind() == EntryKind::kFolder;
    if (folder) host.ShowStatus(ScanText(1, entries.Path()));
    if (!newer.Insert(entries.Path(), keepDetails && !folder ? entries.Details() : std::string_view()))
      ListedTwice(path, entries);
    if (!folder) progress.Reach(entries.Position());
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
// Where the newer one lists its entries in the walk's order, they come from newerEntries as
// the older one's do (their details kept where keepDetails), and only those that the older
// one lacks are held in newer; else newer holds them all. An older one that leaves that order
// is compared with what newer holds from its first entry out of order on, the rest of the
// newer one's entries added to it first: the same comparison as through newer from the start.
// An entry that the newer one lacks where its record says it could not read a folder fully
// (newerGaps) is not deleted but not checked.
// Entries compared through newer are kept in a table of their own, where one listed twice
// shows: those the older one listed before it left the order come from readOlderBefore (the
// entries before a line, false when cancelled); before that point its order shows one.
using OlderEntriesBefore = std::function<bool(std::uint64_t line, PathTable& seen)>;

Findings CompareOlder(SnapshotLines& reader, std::uint64_t fileBytes, const SnapshotDiffJob& job, ScanHost& host,
                      IgnoredEntries& ignored, PathTable& newer, SnapshotEntries* newerEntries, bool keepDetails,
                      SnapshotGaps& newerGaps, const OlderEntriesBefore& readOlderBefore) {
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
  bool newerLeft = newerEntries && newerEntries->Next();
  // Holds the newer snapshot's next entry as one that the older one lacks so far; false, with
  // the comparison cancelled, where Escape or Stop came first: a long run of such entries is
  // polled as the older one's entries are.
  auto holdNewer = [&] {
    if (poll.Cancelled()) {
      findings.cancelled = true;
      return false;
    }
    newer.Insert(newerEntries->Path(), keepDetails ? newerEntries->Details() : std::string_view());
    newerLeft = newerEntries->Next();
    return true;
  };
  SnapshotEntries older(reader, ignored);
  std::string previous;
  std::optional<std::string_view> recorded;
  PathTable seen;  // the older one's entries, once they are compared through newer
  for (bool first = true; older.Next(); first = false) {
    if (poll.Cancelled()) {
      findings.cancelled = true;
      break;
    }
    std::string_view path = older.Path();
    if (newerEntries && !first && !WalkOrderLess(previous, path)) {
      if (path == previous) ListedTwice(job.oldPath, older);
      while (newerLeft && holdNewer()) {
      }
      newerEntries = nullptr;
      if (!findings.cancelled && !readOlderBefore(older.LineNumber(), seen)) findings.cancelled = true;
    }
    if (!newerEntries && !findings.cancelled && !seen.Insert(path)) ListedTwice(job.oldPath, older);
    if (newerEntries) {
      previous.assign(path);
      while (newerLeft && newerEntries->Path() != path && WalkOrderLess(newerEntries->Path(), path) && holdNewer()) {
      }
    }
    if (findings.cancelled) break;
    if (newerEntries) {
      bool matched = newerLeft && newerEntries->Path() == path;
      recorded = matched ? std::optional<std::string_view>(newerEntries->Details()) : std::nullopt;
    } else {
      recorded = newer.Find(path);
    }
    // A folder comes before what lies in it: whether the newer one lacks it is known in time.
    bool gone = !recorded && !newerGaps.Hides(path);
    if (older.Kind() == EntryKind::kFile) {
      if (recorded && options.wantModified && *recorded != older.Details())
        found(findings.modified, ChangeAction::kUpdated, path, older.Details(), *recorded);
      if (gone && options.wantDeleted) found(findings.deleted, ChangeAction::kDeleted, path, older.Details(), "");
      progress.Reach(reader.Position());
    } else {
      host.ShowStatus(ScanText(2, path));
      if (gone && options.wantDeleted) found(findings.deleted, ChangeAction::kDeleted, path, "", "");
      if (!recorded && !newerGaps.Empty()) newerGaps.AddLackingFolder(path);
    }
    if (newerEntries && recorded) newerLeft = newerEntries->Next();
    else if (!newerEntries && recorded) newer.Erase(path);
  }
  while (!findings.cancelled && newerLeft && holdNewer()) {
  }
  return findings;
}

// The entries of the newer snapshot left after the older one struck its own off, in name order,
// but for those that the older one's record says it could not read (olderGaps).
std::int64_t WriteNewSection(TextWriter& report, const PathTable& newer, SnapshotGaps& olderGaps, ChangeSink* sink) {
  ReportSection section(report, "New Files");
  std::vector<PathTable::Handle> left = newer.Handles();
  if (!olderGaps.Empty())
    for (PathTable::Handle entry : left)
      if (newer.View(entry).ends_with('\\')) olderGaps.AddLackingFolder(newer.View(entry));
  for (std::size_t index : NameOrder(left.size(), [&](std::size_t i) { return newer.View(left[i]); })) {
    PathTable::Handle entry = left[index];
    if (olderGaps.Hides(newer.View(entry))) continue;
    if (section.BeginEntry(newer.View(entry))) WriteNewFileEntry(RecordedValues(newer.Carried(entry)), report);
    if (sink) sink->Found(ChangeAction::kCreated, newer.View(entry), "", newer.Carried(entry), "");
  }
  return section.End();
}

std::vector<FolderNotReadFully> NotReadFullyOf(const std::optional<SnapshotRecord>& record) {
  return record ? record->notReadFully : std::vector<FolderNotReadFully>{};
}

// The folders that either snapshot could not read fully, where that left something out: of
// the older one, new entries; of the newer one, deleted entries.
std::vector<FolderNotChecked> FoldersNotReadBySnapshots(const SnapshotPair& pair, const ChangeOptions& options,
                                                        IgnoredEntries& ignored) {
  std::vector<FolderNotChecked> folders;
  auto add = [&](const std::optional<SnapshotRecord>& record, bool wanted, const char* snapshot, const char* as) {
    if (!wanted) return;
    for (const FolderNotReadFully& folder : NotReadFullyOf(record))
      if (!ignored.LeavesOut(folder.path))
        folders.push_back({folder.path, NotReadFullyBySnapshotText(folder.error, snapshot, as)});
  };
  add(pair.older.record, options.wantNew, "the older snapshot", "new");
  add(pair.newer.record, options.wantDeleted, "the newer snapshot", "deleted");
  return folders;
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
  bool keepDetails = options.wantNew || options.wantModified;
  // Each snapshot with a record is checked against it as it is read whole: as written.
  const std::optional<SnapshotRecord>& newerRecord = pair.newer.record;
  NewerOrder order = NewerOrder::kOther;
  if (!job.byIndex) {
    Checksum read;
    SnapshotLines lines(OpenSnapshot(platform, job.newPath, newerRecord, read), job.newPath);
    order = OrderOfNewer(lines, pair.newer.fileBytes, host, ignored);
    if (order == NewerOrder::kCancelled) return {true, {}, std::nullopt, {}};
    if (order == NewerOrder::kWalkOrder && newerRecord) CheckRecordBinding(platform, job.newPath, *newerRecord, read);
  }
  Checksum newerRead, olderRead;
  SnapshotLines newerLines(OpenSnapshot(platform, job.newPath, newerRecord, newerRead), job.newPath);
  std::optional<SnapshotEntries> newerEntries;
  if (order == NewerOrder::kWalkOrder) {
    newerEntries.emplace(newerLines, ignored);
  } else {
    if (!ReadNewer(newerLines, job.newPath, pair.newer.fileBytes, keepDetails, host, ignored, newer))
      return {true, {}, std::nullopt, {}};
    if (newerRecord) CheckRecordBinding(platform, job.newPath, *newerRecord, newerRead);
  }
  SnapshotLines olderLines(OpenSnapshot(platform, job.oldPath, pair.older.record, olderRead), job.oldPath);
  auto olderEntriesBefore = [&](std::uint64_t line, PathTable& seen) {
    Checksum unchecked;  // the reading beside the comparison checks the record
    SnapshotLines lines(OpenSnapshot(platform, job.oldPath, pair.older.record, unchecked), job.oldPath);
    SnapshotEntries entries(lines, ignored);
    CancelPoll poll(host);
    while (entries.Next() && entries.LineNumber() < line) {
      if (poll.Cancelled()) return false;
      seen.Insert(entries.Path());
    }
    return true;
  };
  SnapshotGaps olderGaps(NotReadFullyOf(pair.older.record)), newerGaps(NotReadFullyOf(newerRecord));
  Findings findings = CompareOlder(olderLines, pair.older.fileBytes, job, host, ignored, newer,
                                   newerEntries ? &*newerEntries : nullptr, keepDetails, newerGaps, olderEntriesBefore);
  ChangesWritten written{findings.cancelled, {}, std::nullopt, {}};
  if (findings.cancelled) return written;
  if (pair.older.record) CheckRecordBinding(platform, job.oldPath, *pair.older.record, olderRead);
  if (newerEntries && newerRecord) CheckRecordBinding(platform, job.newPath, *newerRecord, newerRead);
  if (options.wantNew) written.counts.newEntries = WriteNewSection(report, newer, olderGaps, job.sink);
  if (options.wantModified) written.counts.modifiedEntries = WriteModifiedSection(report, findings.modified);
  if (options.wantDeleted) written.counts.deletedEntries = WriteDeletedSection(report, findings.deleted);
  written.notChecked = FoldersNotReadBySnapshots(pair, options, ignored);
  WriteFoldersNotChecked(report, written.notChecked);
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
