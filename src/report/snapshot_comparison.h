#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_times.h"
#include "platform/platform.h"
#include "report/change_list.h"
#include "report/find_changes.h"
#include "scan/cancel_poll.h"
#include "scan/current_state_index.h"
#include "scan/length_buckets.h"
#include "scan/path_resolver.h"
#include "snapshot/deep_record.h"
#include "snapshot/ignore_rules.h"
#include "snapshot/snapshot_lines.h"
#include "snapshot/snapshot_reading.h"

namespace driftmark {

// What the comparison found of the snapshot's entries.
struct Findings {
  ChangeList modified;
  // What changed in the deep fields of a modified file, by its path, where the snapshot has a
  // deep record and anything did.
  std::map<std::string, std::vector<DeepChange>, std::less<>> deepChanges;
  bool deepCompared = false;  // the snapshot has a deep record
  std::optional<DigestKind> contentsKind;  // the kind of the digests that it holds, if any
  ChangeList deleted;
  std::vector<std::string> mountRoots;  // folders where another file system is mounted now
  std::vector<UnreadFolder> notEntered;  // folders that look-ups could not enter, and why
  // Files whose bytes could not be compared, now or when the snapshot was taken, and that
  // nothing else shows modified: not checked, with the reason.
  std::vector<FolderNotChecked> contentsNotChecked;
  bool cancelled = false;
};

// The folders whose listings failed in the walk for new files. A file of one of them is
// neither new nor deleted: what the listing did not give cannot be told.
class UnreadFolderSet {
 public:
  void Add(std::string_view folderPath) { paths_.emplace(folderPath); }
  bool HoldsFile(std::string_view path) const {
    if (paths_.empty() || path.ends_with('\\')) return false;
    return paths_.contains(path.substr(0, path.rfind('\\') + 1));
  }
  bool Holds(std::string_view folderPath) const { return paths_.contains(folderPath); }

 private:
  std::set<std::string, std::less<>> paths_;
};

// Goes through the snapshot's entries: every entry that still exists is struck off what
// exists now, every file that exists is compared with its stored details line, and every
// entry that is gone is deleted. An entry whose existence cannot be told is struck off, and
// neither compared nor deleted. What exists now comes from the walk for new files (with new
// files wanted; else each entry is looked up) and what the walk gives and no entry strikes
// off is left in the index of new entries.
//
// The walk and the snapshot list their entries in one order (WalkOrderLess), so the two are
// read side by side: an entry of the walk is matched with the snapshot's entry of its path as
// it comes, and only those the snapshot lacks are kept, so that memory holds what changed
// rather than the drive. An entry that the walk does not give is looked up. A snapshot whose
// entries leave that order (one taken under another locale's order of names, or edited) is
// compared through the index from its first entry out of order on: the walk's entries not
// matched by then and all it gives after are kept, and the rest of the snapshot is read once
// the walk is done, each entry found in the index or looked up, which gives the same report.
class SnapshotComparison : public CurrentEntrySink {
 public:
  // current: where the walk's entries that no entry matched are kept; null without a walk.
  SnapshotComparison(Platform& platform, ScanHost& host, const FindChangesJob& job, SnapshotLines& reader,
                     LengthBuckets* current, UnreadFolderSet& unread, IgnoredEntries& ignored,
                     DeepRecordReader* deep);

  // The walk's findings, as it gives them.
  void FolderNotReadFully(const std::string& folderPath) override;
  void Entry(std::string_view path, std::string_view packed) override;

  // Once the walk is done, or without one: the snapshot's entries not yet compared. The
  // progress moves with the position in the snapshot, of snapshotBytes in all: the work done,
  // where the sizes that it records would race ahead past sparse files.
  Findings Finish(std::uint64_t snapshotBytes);

 private:
  bool NextEntry();
  void CheckOnDrive(std::string_view path) const;
  // The entry read last; walked holds the walk's packed details of it where the walk gave it.
  void Compare(std::optional<std::string_view> walked);
  void CompareFile(std::string_view path, std::optional<std::string_view> walked);
  void CompareFolder(std::string_view path, std::optional<std::string_view> walked);
  LookupStatus Lookup(std::string_view path, std::optional<std::string_view>& walked);
  // What differs from the deep record; none where the file is gone since.
  std::optional<std::vector<DeepChange>> DeepChangesOf(std::string_view path);
  // The same of a folder, looked up afresh.
  std::optional<std::vector<DeepChange>> FolderDeepChangesOf(std::string_view path);
  void Modified(std::string_view path, std::optional<std::vector<DeepChange>> deepChanges);
  void Deleted(std::string_view path, std::string_view details);

  ScanHost& host_;
  const FindChangesJob& job_;
  SnapshotLines& reader_;
  LengthBuckets* current_;
  UnreadFolderSet& unread_;
  IgnoredEntries& ignored_;
  PathResolver resolver_;
  DeepRecordReader* deep_;  // null where the snapshot has no deep record
  CancelPoll poll_;
  // The snapshot's entry read last, when there is one.
  bool hasEntry_ = false;
  std::string line_;
  std::string_view path_;  // in line_
  EntryKind kind_ = EntryKind::kNone;
  bool leftOut_ = false;
  std::string details_;      // of a file; empty of a folder
  DeepFields recordedDeep_;  // of a file, and of a folder where the deep record holds folders
  // Whether the entries so far came in the walk's order, and so are matched as the walk goes.
  bool inOrder_;
  std::string previousPath_;
  bool walkDone_ = false;
  bool stopped_ = false;  // cancelled while the walk went on: it ends at its next poll
  Findings findings_;
  DirectoryRecord record_;
  DirectoryRecord deepNow_;
  std::string described_;
  LocalTimes localTimes_;
};

}  // namespace driftmark
