#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/change_list.h"
#include "report/change_sink.h"
#include "report/find_changes.h"
#include "report/snapshot_entries.h"
#include "scan/cancel_poll.h"
#include "scan/current_state_index.h"
#include "scan/length_buckets.h"
#include "scan/progress.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {

// What the comparison found of the snapshot's entries.
struct Findings {
  // Each with its stored details line, and the current one where the present side cannot be
  // asked again when the report is written (PresentSide::KeepsCurrentDetails).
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

// What a look-up of an entry that the snapshot lists says of it now.
enum class Presence { kThere, kGone, kUnknown };

// The side that stands for now: the drive, or a newer snapshot of it. It feeds the comparison
// its entries in the walk's order (CurrentEntrySink), and is asked for an entry's current
// values, from what the feed gave of it or by a look-up of its own.
class PresentSide {
 public:
  virtual ~PresentSide() = default;

  // Whether the entry at path is there now as what the snapshot lists (a folder: asFolder),
  // gone, or cannot be told; of a file that is there, its current details line into details,
  // valid until the next look. fed: what the feed gave with the entry, where it gave it (empty
  // for a folder).
  virtual Presence Look(std::string_view path, bool asFolder, std::optional<std::string_view> fed,
                        std::string_view& details) = 0;
  // The deep fields of a file that is there, for a snapshot with a deep record: its bytes read
  // for a digest of the kind given. None where the file is gone by now.
  virtual std::optional<DeepFields> DeepFieldsOf(std::string_view path, std::optional<DigestKind> contents) = 0;
  // Whether a modified file keeps its current details line in the findings: where the report
  // cannot look it up again.
  virtual bool KeepsCurrentDetails() const = 0;
  // A folder that the feed could not read fully: told before its entries.
  virtual void FolderNotReadFully(const std::string& /*folderPath*/) {}
  // An entry that the feed gave a second time.
  virtual void FedTwice() {}
};

// How the comparison shows its work: each folder compared names the pass in the status
// ("Scan 2: "), and the progress runs by the position in the snapshot, from percentOffset by
// position / percentDivisor. showWhileFed: also for what is compared while the feed goes on,
// where the feed shows nothing of its own.
struct ComparisonShown {
  int scanPass = 2;
  int percentDivisor = 100;
  int percentOffset = 50;
  bool showWhileFed = false;
};

// The snapshot compared, as the comparison reads it.
struct ComparedSnapshot {
  const std::string& path;
  const std::optional<SnapshotRecord>& record;
  SnapshotLines& lines;
  std::uint64_t bytes;  // its length, which the progress runs against
  std::string_view drivePath = {};  // where every entry must lie; empty where none is
  DeepRecordReader* deep = nullptr;  // null where it has no deep record
  // Whether an entry listed twice is refused (SnapshotEntries::ListedTwice); else its first
  // listing is the one that the report shows.
  bool eachEntryOnce = false;
};

// Goes through the snapshot's entries: every entry that is still there is struck off what
// the present side fed, every file that is there is compared with its stored details line,
// and every entry that is gone is deleted. An entry whose existence cannot be told is struck
// off, and neither compared nor deleted. What the feed gives and no entry strikes off is
// left in the index of new entries.
//
// The feed and the snapshot list their entries in one order (WalkOrderLess), so the two are
// read side by side: an entry fed is matched with the snapshot's entry of its path as it
// comes, and only those the snapshot lacks are kept, so that memory holds what changed rather
// than the drive. An entry that the feed does not give is looked up on the present side. A
// snapshot whose entries leave that order (one taken under another locale's order of names,
// or edited) is compared through the index from its first entry out of order on: the fed
// entries not matched by then and all fed after are kept, and the rest of the snapshot is
// read once the feed is done, each entry found in the index or looked up, which gives the same
// report.
class SnapshotComparison : public CurrentEntrySink {
 public:
  // current: where the fed entries that no entry matched are kept; null without a feed.
  // byIndex: compared through the index from the first entry on.
  SnapshotComparison(Platform& platform, ScanHost& host, const ChangeOptions& options, ChangeSink* sink,
                     ComparedSnapshot snapshot, IgnoredEntries& ignored, PresentSide& present, LengthBuckets* current,
                     bool byIndex, ComparisonShown shown);

  // What the feed gives, as it gives it.
  void FolderNotReadFully(const std::string& folderPath) override { present_.FolderNotReadFully(folderPath); }
  void Entry(std::string_view path, std::string_view fed) override;

  // Once the feed is done, or without one: the snapshot's entries not yet compared. The
  // progress moves with the position in the snapshot: the work done, where the sizes that it
  // records would race ahead past sparse files.
  Findings Finish();

 private:
  bool NextEntry();
  // Polls: true once cancelled, the stop request set for the feed to see at its next poll.
  bool Stopped();
  // The entry read last; fed holds what the feed gave of it where it gave it.
  void Compare(std::optional<std::string_view> fed);
  void CompareFile(std::string_view path, std::optional<std::string_view> fed);
  void CompareFolder(std::string_view path, std::optional<std::string_view> fed);
  Presence Look(std::string_view path, bool asFolder, std::optional<std::string_view> fed);
  // What differs from the deep record; none where the file is gone since. deepNow_ then holds
  // the fields as they are now.
  std::optional<std::vector<DeepChange>> DeepChangesOf(std::string_view path);
  // The same of a folder, looked up afresh.
  std::optional<std::vector<DeepChange>> FolderDeepChangesOf(std::string_view path);
  void Modified(std::string_view path, std::optional<std::vector<DeepChange>> deepChanges);
  void Deleted(std::string_view path, std::string_view details);
  // Leaves the order: the entries read so far are kept, to tell one listed again.
  void LeaveOrder();

  Platform& platform_;
  ScanHost& host_;
  const ChangeOptions& options_;
  ChangeSink* sink_;
  ComparedSnapshot snapshot_;
  IgnoredEntries& ignored_;
  SnapshotEntries entries_;
  PresentSide& present_;
  LengthBuckets* current_;
  ComparisonShown shown_;
  CancelPoll poll_;
  ProgressMeter progress_;
  bool hasEntry_ = false;
  // Whether the entries so far came in the walk's order, and so are matched as the feed goes.
  bool inOrder_;
  std::string previousPath_;
  LengthBuckets seen_;  // the entries read once out of order, to tell one listed twice
  bool fed_ = false;     // the feed is done
  bool stopped_ = false;  // cancelled while the feed went on: it ends at its next poll
  Findings findings_;
  std::string_view details_;  // the current details line of the file compared last
  DeepFields deepNow_;        // the deep fields now of the file compared last, where looked up
};

}  // namespace driftmark
