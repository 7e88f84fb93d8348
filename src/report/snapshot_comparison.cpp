#include "report/snapshot_comparison.h"

#include "platform/io_error.h"
#include "report/closing_part.h"
#include "report/deep_change_items.h"
#include "report/deep_fields_now.h"
#include "scan/packed_details.h"
#include "scan/progress.h"
#include "scan/status_texts.h"
#include "scan/walk_order.h"
#include "snapshot/details_line.h"

namespace driftmark {
namespace {

// What a look-up says of an entry that the snapshot lists.
enum class Presence { kThere, kGone, kUnknown };

Presence PresenceOf(LookupStatus status, const DirectoryRecord& record, bool asFolder) {
  if (status == LookupStatus::kUnknown) return Presence::kUnknown;
  // A file that is a folder now, or a folder that is a file now, is gone as what it was.
  bool there = status == LookupStatus::kFound && record.IsDirectory() == asFolder;
  return there ? Presence::kThere : Presence::kGone;
}

}  // namespace

SnapshotComparison::SnapshotComparison(Platform& platform, ScanHost& host, const FindChangesJob& job,
                                       SnapshotLines& reader, LengthBuckets* current, UnreadFolderSet& unread,
                                       IgnoredEntries& ignored, DeepRecordReader* deep)
    : host_(host),
      job_(job),
      reader_(reader),
      current_(current),
      unread_(unread),
      ignored_(ignored),
      resolver_(platform),
      deep_(deep),
      poll_(host),
      inOrder_(!job.byIndex) {
  hasEntry_ = NextEntry();
}

void SnapshotComparison::FolderNotReadFully(const std::string& folderPath) { unread_.Add(folderPath); }

// The snapshot's entries that come before the walk's in their order are not on the walk: each
// is looked up. A key held or a stop requested meanwhile is left for the walk to see at its
// next poll, which ends it.
void SnapshotComparison::Entry(std::string_view path, std::string_view packed) {
  if (stopped_) return;
  // Most entries are the snapshot's next one: that is asked first, the order only otherwise.
  while (inOrder_ && hasEntry_ && path_ != path && WalkOrderLess(path_, path)) {
    if (poll_.Cancelled()) {
      host_.SetStopRequested(true);
      stopped_ = true;
      return;
    }
    Compare(std::nullopt);
    hasEntry_ = NextEntry();
  }
  if (inOrder_ && hasEntry_ && path_ == path) {
    Compare(packed);
    hasEntry_ = NextEntry();
  } else {
    current_->Add(path, packed);
  }
}

Findings SnapshotComparison::Finish(std::uint64_t snapshotBytes) {
  walkDone_ = true;
  host_.SetProgressRange(1, ProgressMeter::kUnits);
  host_.SetProgressPosition(1);
  bool wantNew = job_.options.wantNew;
  ProgressMeter progress(host_, snapshotBytes, wantNew ? 100 : 50, wantNew ? 50 : 0);
  CancelPoll poll(host_);
  // Polled before each entry, and once where none is left: the walk's end and what follows
  // leave no stretch where a key held is not seen.
  for (;;) {
    if (poll.Cancelled()) {
      findings_.cancelled = true;
      break;
    }
    if (!hasEntry_) break;
    Compare(std::nullopt);
    hasEntry_ = NextEntry();
    progress.Reach(reader_.Position());
  }
  if (!findings_.cancelled) progress.Reach(reader_.Position());
  findings_.mountRoots = resolver_.MountRootsMet();
  findings_.notEntered = resolver_.FoldersNotEnteredMet();
  findings_.deepCompared = deep_ != nullptr;
  return std::move(findings_);
}

// The next entry line, with the details line and deep fields of a file; false after the last.
bool SnapshotComparison::NextEntry() {
  bool hadEntry = hasEntry_;
  if (inOrder_ && hadEntry) previousPath_.assign(path_);
  while (reader_.Next(line_)) {
    kind_ = ClassifyLine(line_, path_);
    if (kind_ == EntryKind::kNone) continue;
    CheckOnDrive(path_);
    if (kind_ == EntryKind::kFile) {
      reader_.NextDetails(details_);
      if (deep_) recordedDeep_ = deep_->Next(path_);
      if (deep_ && !findings_.contentsKind) findings_.contentsKind = DigestKindOf(recordedDeep_.contents);
    } else {
      details_.clear();
      if (deep_ && deep_->HoldsFolders()) recordedDeep_ = deep_->Next(path_);
    }
    leftOut_ = ignored_.LeavesOut(path_);
    if (inOrder_ && hadEntry && !WalkOrderLess(previousPath_, path_)) inOrder_ = false;
    return true;
  }
  return false;
}

// An entry off the drive would be looked up where it points: a crafted or damaged snapshot
// must not have another drive's files reported as this one's.
void SnapshotComparison::CheckOnDrive(std::string_view path) const {
  if (!path.starts_with(job_.drivePath))
    throw IoError(job_.snapshotPath, "line " + std::to_string(reader_.LineNumber()) + " names \"" +
                                         std::string(path) + "\", which is not on " + job_.drivePath +
                                         ": a snapshot of a drive lists only its paths");
}

void SnapshotComparison::Compare(std::optional<std::string_view> walked) {
  if (leftOut_) return;
  if (kind_ == EntryKind::kFile) CompareFile(path_, walked);
  else CompareFolder(path_, walked);
}

void SnapshotComparison::CompareFile(std::string_view path, std::optional<std::string_view> walked) {
  bool matched = walked.has_value();
  Presence presence = PresenceOf(Lookup(path, walked), record_, false);
  if (presence == Presence::kGone && unread_.HoldsFile(path)) presence = Presence::kUnknown;
  if (presence != Presence::kGone && !matched && current_) current_->Remove(path);
  if (presence == Presence::kThere && job_.options.wantModified) {
    described_.clear();
    AppendDetailsLine(described_, record_, localTimes_);
    std::optional<std::vector<DeepChange>> deepChanges;
    if (deep_) deepChanges = DeepChangesOf(path);
    bool deepDiffer = deepChanges && !deepChanges->empty();
    // Bytes that could not be compared are no change by themselves: the file is said to be
    // not checked, once, where a Modified entry on every run would cry wolf.
    bool onlyNotCompared = deepDiffer && deepChanges->size() == 1 && deepChanges->front().ContentsNotCompared();
    if (details_ != described_ || (deepDiffer && !onlyNotCompared)) Modified(path, std::move(deepChanges));
    else if (onlyNotCompared)
      findings_.contentsNotChecked.push_back(
          {std::string(path), ContentsNotComparedText(DeepChangeText(deepChanges->front()))});
  }
  if (presence == Presence::kGone && job_.options.wantDeleted) Deleted(path, details_);
}

void SnapshotComparison::CompareFolder(std::string_view path, std::optional<std::string_view> walked) {
  bool matched = walked.has_value();
  if (walkDone_) host_.ShowStatus(ScanText(job_.options.wantNew ? 2 : 1, path));
  Presence presence = PresenceOf(Lookup(path, walked), record_, true);
  if (presence == Presence::kGone && job_.options.wantDeleted) Deleted(path, "");
  if (presence != Presence::kGone && !matched && current_) current_->Remove(path);
  // A folder that matched is modified only in what its deep record holds of it.
  if (presence == Presence::kThere && job_.options.wantModified && deep_ && deep_->HoldsFolders())
    if (std::optional<std::vector<DeepChange>> deepChanges = FolderDeepChangesOf(path);
        deepChanges && !deepChanges->empty()) {
      described_.clear();
      Modified(path, std::move(deepChanges));
    }
}

// Into record_: from what the walk gave of it, else from the index of what the walk kept,
// else looked up. The walk gives a folder no packed details.
LookupStatus SnapshotComparison::Lookup(std::string_view path, std::optional<std::string_view>& walked) {
  if (!walked && current_) walked = current_->Find(path);
  if (!walked) return resolver_.Lookup(path, record_);
  record_.mountRoot = false;
  if (walked->empty()) record_.attributes = kDirectory;
  else PackedDetails::Unpack(*walked, record_);
  return LookupStatus::kFound;
}

// What differs from the deep record: looked up afresh, as the walk keeps no deep fields. A
// file gone since is left to the seed's fields. Bytes are read where the record holds their
// digest, with its kind of digest; deepNow_ then holds the fields as they are now.
std::optional<std::vector<DeepChange>> SnapshotComparison::DeepChangesOf(std::string_view path) {
  if (resolver_.Lookup(path, deepNow_) != LookupStatus::kFound) return std::nullopt;
  CompleteDeepFields(resolver_, path, deepNow_.deep, DigestKindOf(recordedDeep_.contents));
  return DeepChanges(recordedDeep_, deepNow_.deep);
}

std::optional<std::vector<DeepChange>> SnapshotComparison::FolderDeepChangesOf(std::string_view path) {
  if (resolver_.Lookup(path, deepNow_) != LookupStatus::kFound || !deepNow_.IsDirectory()) return std::nullopt;
  return FolderDeepChanges(recordedDeep_, deepNow_.deep);
}

void SnapshotComparison::Modified(std::string_view path, std::optional<std::vector<DeepChange>> deepChanges) {
  findings_.modified.Add(path, details_);
  if (job_.sink) {
    DeepState deep;
    if (deep_) deep = {&recordedDeep_, deepChanges ? &deepNow_.deep : nullptr, deepChanges ? &*deepChanges : nullptr};
    job_.sink->Found(ChangeAction::kUpdated, path, details_, described_, deep);
  }
  if (deepChanges && !deepChanges->empty()) findings_.deepChanges.emplace(path, std::move(*deepChanges));
}

void SnapshotComparison::Deleted(std::string_view path, std::string_view details) {
  findings_.deleted.Add(path, details);
  DeepState deep;
  if (deep_ && kind_ == EntryKind::kFile) deep.recorded = &recordedDeep_;
  if (job_.sink) job_.sink->Found(ChangeAction::kDeleted, path, details, "", deep);
}

}  // namespace driftmark
