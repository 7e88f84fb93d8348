#include "report/snapshot_diff.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/io_error.h"
#include "platform/name_order.h"
#include "platform/program_path.h"
#include "report/closing_part.h"
#include "report/deleted_section.h"
#include "report/entry_writers.h"
#include "report/report_file.h"
#include "report/report_format.h"
#include "report/report_header.h"
#include "report/report_section.h"
#include "report/snapshot_comparison.h"
#include "report/snapshot_entries.h"
#include "report/snapshot_gaps.h"
#include "scan/cancel_poll.h"
#include "scan/length_buckets.h"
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
    throw IoError(job.newPath, "a snapshot of " + platform.DriveRootText(pair.newer.drivePath) + ", not of " +
                                   platform.DriveRootText(pair.older.drivePath) + " as the older one is");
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

// Reads the newer snapshot's entries to its end, or to the first that visit refuses; false
// where Escape or Stop came first. shown: its folders are named and the progress runs 0 to
// 50 %, by the bytes read of the file.
template <typename Visit>
bool ReadNewer(SnapshotEntries& entries, ScanHost& host, ProgressMeter* shown, const Visit& visit) {
  CancelPoll poll(host);
  while (entries.Next()) {
    if (poll.Cancelled()) return false;
    if (shown && entries.Kind() == EntryKind::kFolder) host.ShowStatus(ScanText(1, entries.Path()));
    if (!visit()) return true;
    if (shown) shown->Reach(entries.Position());
  }
  return true;
}

enum class NewerOrder { kWalkOrder, kOther, kCancelled };

// Whether the newer snapshot lists its entries in the walk's order (WalkOrderLess), read to
// its end or to its first entry out of that order: only then can the older one be read beside
// it, each entry of the newer one held until the older one passes it.
NewerOrder OrderOfNewer(SnapshotLines& reader, const std::string& path, std::uint64_t fileBytes, ScanHost& host,
                        IgnoredEntries& ignored) {
  ProgressMeter progress(host, fileBytes, {.divisor = 100});
  SnapshotEntries entries(reader, path, ignored);
  std::string previous;
  bool first = true, inOrder = true;
  bool read = ReadNewer(entries, host, &progress, [&] {
    inOrder = first || WalkOrderLess(previous, entries.Path());
    first = false;
    previous.assign(entries.Path());
    return inOrder;
  });
  if (!read) return NewerOrder::kCancelled;
  return inOrder ? NewerOrder::kWalkOrder : NewerOrder::kOther;
}

// The newer snapshot as the drive now: it feeds its entries, each file's with its details
// line, and an entry that it does not give is not there, but where its record says it could
// not read a folder fully (gaps): it cannot be told then. A folder comes before what lies in
// it: whether the newer one lacks it is known in time.
class NewerSide : public PresentSide {
 public:
  NewerSide(SnapshotGaps& gaps, const SnapshotEntries& feed) : gaps_(gaps), feed_(feed) {}

  Presence Look(std::string_view path, bool asFolder, std::optional<std::string_view> fed,
                std::string_view& details) override {
    if (fed) {
      details = *fed;
      return Presence::kThere;
    }
    bool hidden = gaps_.Hides(path);
    if (asFolder && !gaps_.Empty()) gaps_.AddLackingFolder(path);
    return hidden ? Presence::kUnknown : Presence::kGone;
  }
  // The older snapshot's deep record is not read: its files are compared by their details.
  std::optional<DeepFields> DeepFieldsOf(std::string_view, std::optional<DigestKind>) override { return std::nullopt; }
  // The newer one is read once: its details of a modified file are kept.
  bool KeepsCurrentDetails() const override { return true; }
  void FedTwice() override { feed_.ListedTwice(); }

 private:
  SnapshotGaps& gaps_;
  const SnapshotEntries& feed_;
};

// The entries of the newer snapshot left after the older one struck its own off, in name order,
// but for those that the older one's record says it could not read (olderGaps).
std::int64_t WriteNewSection(TextWriter& report, LengthBuckets& newer, SnapshotGaps& olderGaps, ChangeSink* sink) {
  ReportSection section(report, kNewFilesTitle);
  newer.Gather();
  if (!olderGaps.Empty())
    newer.ForEachEntry(1, [&](std::string_view path) {
      if (path.ends_with('\\')) olderGaps.AddLackingFolder(path);
    });
  newer.ForEachCarrying(1, [&](std::string_view path, std::string_view details) {
    if (olderGaps.Hides(path)) return;
    if (section.BeginEntry(path)) WriteNewFileEntry(RecordedValues(details), report);
    if (sink) sink->Found(ChangeAction::kCreated, path, {.now = details}, {});
  });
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
  ReportSection section(report, kModifiedFilesTitle);
  // The older snapshot's details are the stored ones, the newer's stand for the file now.
  modified.ForEach([&](const ChangeEntry& entry) {
    if (section.BeginEntry(entry.path)) WriteModifiedFileEntry(RecordedValues(entry.current), report, entry.stored);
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
  bool keepDetails = options.wantNew || options.wantModified;
  // Each snapshot with a record is checked against it as it is read whole: as written.
  const std::optional<SnapshotRecord>& newerRecord = pair.newer.record;
  NewerOrder order = NewerOrder::kOther;
  if (!job.byIndex) {
    Checksum read;
    SnapshotLines lines(OpenSnapshot(platform, job.newPath, newerRecord, read), job.newPath);
    order = OrderOfNewer(lines, job.newPath, pair.newer.fileBytes, host, ignored);
    if (order == NewerOrder::kCancelled) return {true, {}, std::nullopt, {}};
    if (order == NewerOrder::kWalkOrder && newerRecord) CheckRecordBinding(platform, job.newPath, *newerRecord, read);
  }
  bool sideBySide = order == NewerOrder::kWalkOrder;
  Checksum newerRead, olderRead;
  SnapshotLines newerLines(OpenSnapshot(platform, job.newPath, newerRecord, newerRead), job.newPath);
  SnapshotEntries newerEntries(newerLines, job.newPath, ignored);
  SnapshotLines olderLines(OpenSnapshot(platform, job.oldPath, pair.older.record, olderRead), job.oldPath);
  SnapshotGaps olderGaps(NotReadFullyOf(pair.older.record)), newerGaps(NotReadFullyOf(newerRecord));
  NewerSide newerSide(newerGaps, newerEntries);
  LengthBuckets newer;
  ComparedSnapshot older{.path = job.oldPath,
                         .record = pair.older.record,
                         .lines = olderLines,
                         .bytes = pair.older.fileBytes,
                         .eachEntryOnce = true};
  ComparisonShown shown{.scanPass = 2, .percentDivisor = 100, .percentOffset = 50, .showWhileFed = true};
  SnapshotComparison comparison(platform, host, options, job.sink, older, ignored, newerSide, &newer, !sideBySide,
                                shown);
  // Read into the index whole, it shows its folders and progress as the first reading does.
  std::optional<ProgressMeter> readWhole;
  if (!sideBySide) readWhole.emplace(host, pair.newer.fileBytes, ProgressMeter::Percent{.divisor = 100});
  ChangesWritten written{true, {}, std::nullopt, {}};
  // The newer one feeds the comparison as the walk feeds it the drive.
  bool fed = ReadNewer(newerEntries, host, readWhole ? &*readWhole : nullptr, [&] {
    comparison.Entry(newerEntries.Path(), keepDetails ? newerEntries.Details() : std::string_view());
    return true;
  });
  if (!fed) return written;
  if (newerRecord) CheckRecordBinding(platform, job.newPath, *newerRecord, newerRead);
  Findings findings = comparison.Finish();
  written.cancelled = findings.cancelled;
  if (findings.cancelled) return written;
  if (pair.older.record) CheckRecordBinding(platform, job.oldPath, *pair.older.record, olderRead);
  if (options.wantNew) written.counts.newEntries = WriteNewSection(report, newer, olderGaps, job.sink);
  if (options.wantModified) written.counts.modifiedEntries = WriteModifiedSection(report, findings.modified);
  if (options.wantDeleted) written.counts.deletedEntries = WriteDeletedSection(report, findings.deleted);
  written.notChecked = FoldersNotReadBySnapshots(pair, options, ignored);
  WriteFoldersNotChecked(report, written.notChecked);
  WriteIgnoreRules(report, olderRules, newerRules, RuleSides::kTwoSnapshots);
  WriteSignatureVerified(report, job.signedBy, RuleSides::kTwoSnapshots);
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
