#include "report/snapshot_comparison.h"

#include "platform/name_order.h"
#include "report/closing_part.h"
#include "report/deep_change_items.h"
#include "scan/status_texts.h"
#include "snapshot/snapshot_record_file.h"

namespace driftmark {

SnapshotComparison::SnapshotComparison(Platform& platform, ScanHost& host, const ChangeOptions& options,
                                       ChangeSink* sink, ComparedSnapshot snapshot, IgnoredEntries& ignored,
                                       PresentSide& present, LengthBuckets* current, bool byIndex,
                                       ComparisonShown shown)
    : platform_(platform),
      host_(host),
      options_(options),
      sink_(sink),
      snapshot_(snapshot),
      ignored_(ignored),
      entries_(snapshot_.lines, snapshot_.path, ignored, snapshot_.drivePath, snapshot_.deep),
      present_(present),
      current_(current),
      shown_(shown),
      poll_(host),
      progress_(host, snapshot_.bytes, {.divisor = shown.percentDivisor, .offset = shown.percentOffset}),
      inOrder_(!byIndex) {
  hasEntry_ = NextEntry();
}

// The snapshot's entries that come before the fed one in their order were not fed: each is
// looked up. A key held or a stop requested meanwhile is left for the feed to see at its next
// poll, which ends it.
void SnapshotComparison::Entry(std::string_view path, std::string_view fed) {
  if (stopped_) return;
  // Most entries are the snapshot's next one: that is asked first, the order only otherwise.
  while (inOrder_ && hasEntry_ && entries_.Path() != path && WalkOrderLess(entries_.Path(), path)) {
    if (Stopped()) return;
    Compare(std::nullopt);
    hasEntry_ = NextEntry();
  }
  if (stopped_) return;
  if (inOrder_ && hasEntry_ && entries_.Path() == path) {
    Compare(fed);
    hasEntry_ = NextEntry();
  } else if (!current_->Add(path, fed)) {
    present_.FedTwice();
  }
}

bool SnapshotComparison::Stopped() {
  if (!stopped_ && poll_.Cancelled()) {
    host_.SetStopRequested(true);
    stopped_ = true;
  }
  return stopped_;
}

Findings SnapshotComparison::Finish() {
  fed_ = true;
  // Polled before each entry, and once where none is left: the feed's end and what follows
  // leave no stretch where a key held is not seen.
  for (;;) {
    if (stopped_ || poll_.Cancelled()) {
      findings_.cancelled = true;
      break;
    }
    if (!hasEntry_) break;
    Compare(std::nullopt);
    hasEntry_ = NextEntry();
  }
  if (!findings_.cancelled) progress_.Reach(snapshot_.lines.Position());
  findings_.deepCompared = snapshot_.deep != nullptr;
  return std::move(findings_);
}

// The next entry; false after the last. Throws IoError naming the line of an entry listed
// twice, where each is to be listed once.
bool SnapshotComparison::NextEntry() {
  bool hadEntry = hasEntry_;
  if (inOrder_ && hadEntry) previousPath_.assign(entries_.Path());
  if (!entries_.Next()) return false;
  if (snapshot_.deep && entries_.Kind() == EntryKind::kFile && !findings_.contentsKind)
    findings_.contentsKind = DigestKindOf(entries_.Deep().contents);
  if (inOrder_ && hadEntry && !WalkOrderLess(previousPath_, entries_.Path())) {
    if (snapshot_.eachEntryOnce && entries_.Path() == previousPath_) entries_.ListedTwice();
    LeaveOrder();
  }
  if (!inOrder_ && snapshot_.eachEntryOnce && !stopped_ && !seen_.Add(entries_.Path())) entries_.ListedTwice();
  return true;
}

// The entries before the first one out of order came in order, each once: only those after
// it can repeat one of them. They are read again, without their deep fields.
void SnapshotComparison::LeaveOrder() {
  inOrder_ = false;
  if (!snapshot_.eachEntryOnce) return;
  Checksum unchecked;  // the reading beside the comparison checks the record
  SnapshotLines lines(OpenSnapshot(platform_, snapshot_.path, snapshot_.record, unchecked), snapshot_.path);
  SnapshotEntries before(lines, snapshot_.path, ignored_);
  while (before.Next() && before.LineNumber() < entries_.LineNumber()) {
    if (Stopped()) return;
    seen_.Add(before.Path());
  }
}

void SnapshotComparison::Compare(std::optional<std::string_view> fed) {
  if (entries_.Kind() == EntryKind::kFile) CompareFile(entries_.Path(), fed);
  else CompareFolder(entries_.Path(), fed);
  if (fed_ || shown_.showWhileFed) progress_.Reach(entries_.Position());
}

void SnapshotComparison::CompareFile(std::string_view path, std::optional<std::string_view> fed) {
  bool matched = fed.has_value();
  Presence presence = Look(path, false, fed);
  if (presence != Presence::kGone && !matched && current_) current_->Remove(path);
  if (presence == Presence::kThere && options_.wantModified) {
    std::optional<std::vector<DeepChange>> deepChanges;
    if (snapshot_.deep) deepChanges = DeepChangesOf(path);
    bool deepDiffer = deepChanges && !deepChanges->empty();
    // Bytes that could not be compared are no change by themselves: the file is said to be
    // not checked, once, where a Modified entry on every run would cry wolf.
    bool onlyNotCompared = deepDiffer && deepChanges->size() == 1 && deepChanges->front().ContentsNotCompared();
    if (entries_.Details() != details_ || (deepDiffer && !onlyNotCompared)) Modified(path, std::move(deepChanges));
    else if (onlyNotCompared)
      findings_.contentsNotChecked.push_back(
          {std::string(path), ContentsNotComparedText(DeepChangeText(deepChanges->front()))});
  }
  if (presence == Presence::kGone && options_.wantDeleted) Deleted(path, entries_.Details());
}

void SnapshotComparison::CompareFolder(std::string_view path, std::optional<std::string_view> fed) {
  bool matched = fed.has_value();
  if (fed_ || shown_.showWhileFed) host_.ShowStatus(ScanText(shown_.scanPass, path));
  Presence presence = Look(path, true, fed);
  if (presence == Presence::kGone && options_.wantDeleted) Deleted(path, "");
  if (presence != Presence::kGone && !matched && current_) current_->Remove(path);
  // A folder that matched is modified only in what its deep record holds of it.
  if (presence == Presence::kThere && options_.wantModified && snapshot_.deep && snapshot_.deep->HoldsFolders())
    if (std::optional<std::vector<DeepChange>> deepChanges = FolderDeepChangesOf(path);
        deepChanges && !deepChanges->empty())
      Modified(path, std::move(deepChanges));
}

// From what the feed gave of it, else from the index of what the feed kept, else from the
// present side's own look-up.
Presence SnapshotComparison::Look(std::string_view path, bool asFolder, std::optional<std::string_view> fed) {
  if (!fed && current_) fed = current_->Find(path);
  details_ = {};
  return present_.Look(path, asFolder, fed, details_);
}

// What differs from the deep record, as the present side gives the file's deep fields now. A
// file gone since is left to the seed's fields.
std::optional<std::vector<DeepChange>> SnapshotComparison::DeepChangesOf(std::string_view path) {
  const DeepFields& recorded = entries_.Deep();
  std::optional<DeepFields> now = present_.DeepFieldsOf(path, DigestKindOf(recorded.contents));
  if (!now) return std::nullopt;
  deepNow_ = std::move(*now);
  return DeepChanges(recorded, deepNow_);
}

std::optional<std::vector<DeepChange>> SnapshotComparison::FolderDeepChangesOf(std::string_view path) {
  std::optional<DeepFields> now = present_.DeepFieldsOf(path, std::nullopt);
  if (!now || !now->IsFolder()) return std::nullopt;
  deepNow_ = std::move(*now);
  return FolderDeepChanges(entries_.Deep(), deepNow_);
}

void SnapshotComparison::Modified(std::string_view path, std::optional<std::vector<DeepChange>> deepChanges) {
  std::string_view details = entries_.Details();
  findings_.modified.Add(path, details, present_.KeepsCurrentDetails() ? details_ : std::string_view());
  if (sink_) {
    DeepState deep;
    if (snapshot_.deep)
      deep = {&entries_.Deep(), deepChanges ? &deepNow_ : nullptr, deepChanges ? &*deepChanges : nullptr};
    sink_->Found(ChangeAction::kUpdated, path, {.before = details, .now = details_}, deep);
  }
  if (deepChanges && !deepChanges->empty()) findings_.deepChanges.emplace(path, std::move(*deepChanges));
}

void SnapshotComparison::Deleted(std::string_view path, std::string_view details) {
  findings_.deleted.Add(path, details);
  DeepState deep;
  if (snapshot_.deep && entries_.Kind() == EntryKind::kFile) deep.recorded = &entries_.Deep();
  if (sink_) sink_->Found(ChangeAction::kDeleted, path, {.before = details}, deep);
}

}  // namespace driftmark
