#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/folder.h"
#include "platform/records.h"
#include "platform/result.h"
#include "scan/scan_threads.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

// An entry of a folder listing with its record; the name as the file system holds it is
// kept for folders, which the walk enters by it.
struct ListedEntry {
  DirectoryRecord record;
  std::string hostName;  // folders only
};

// What a step of reading a folder's entries gives.
enum class EntryStep {
  kEntry,  // the next entry
  kNone,   // nothing yet (a name without an entry, or a reader still at work): poll, step again
  kEnd,    // the folder is done
};

class FolderReadAhead;

// The place of a folder in the walk's order: a folder is walked before every folder whose
// place its own is less than, as std::vector compares them. The root's is empty; a folder's
// subfolders add to it, the last one by name (FolderNameOrder) least, as the walk enters it
// first.
using WalkPlace = std::vector<std::uint32_t>;

// The place of the subfolder that is the index-th in the walk's order of its parent's subfolders.
WalkPlace SubfolderPlace(const WalkPlace& parent, std::size_t index);

// A folder to read: the subfolder of parent by that name, at its place in the walk.
struct FolderToRead {
  std::shared_ptr<Folder> parent;
  std::string hostName;
  WalkPlace place;
  std::string path;  // its program path, with its trailing backslash, for the rules: empty where there are none
};

// What a thread needs to open a folder read ahead: the parent's handle and the name in it.
struct FolderOpening {
  std::shared_ptr<Folder> parent;
  std::string hostName;
};

// One folder opened through its parent, listed and looked up by a thread of the read-ahead
// while the walk writes the folders before it. Its entries come in the listing's order.
// Once listed, it gives the reads of its own subfolders to the read-ahead, so that the
// threads go down the tree ahead of the walk.
//
// The life of one read:
//
//   Give ──> queued ──(a thread claims it)──> started ──(the thread is done)──> finished
//              │                                 │                               │
//              │ the walk claims it              │ the walk takes it             │ the walk takes it
//              v                                 v                               v
//            taken: the walk opens and       taken: the walk waits for the folder and the
//            lists the folder itself         entries as the thread hands them over (Next)
//
// A read counts against the read-ahead's room from started until taken, and its entries from
// finished until taken. Whoever claims it first owns its opening; the thread that runs it and
// the walk share only the handover, under its own mutex; the entries taken are the walk's
// alone; the read-ahead keeps its count of each read in its own fields, by the read's serial.
class FolderRead {
 public:
  FolderRead(FolderToRead folder, std::uint64_t serial);

  // The opening, to the first who asks: then the caller's, and no one else's (a thread that
  // runs the read, or the walk that opens the folder itself and drops it).
  std::optional<FolderOpening> Claim();
  // A thread's work, once it claimed the read: opens the folder, lists it and looks up every
  // entry, until done or the read-ahead stops; an entry that the read-ahead's rules leave out
  // is passed by, as the walk passes it by. Gives the number of entries handed over.
  std::size_t Run(FolderOpening opening, FolderReadAhead& readAhead);

  // For the walk, once the read is under way: the folder, or why it could not be opened; null
  // while the thread is still opening it, after a few milliseconds at most, so that the walk
  // keeps polling while a disk does not answer. Rethrows what the read threw.
  std::optional<Result<std::shared_ptr<Folder>>> AwaitFolder();
  // The next entry; waits a few milliseconds at most, so that the walk keeps polling.
  // Rethrows what the read threw.
  EntryStep Next(ListedEntry& entry);
  // Once Next gave kEnd: why the listing failed, if it did.
  std::optional<SystemError> ListingError();
  // Once Next gave kEnd: the reads given for the folder's subfolders, in the walk's order of
  // subfolders (null where none was given: another file system's root, or the read-ahead
  // disabled).
  const std::vector<std::shared_ptr<FolderRead>>& SubfolderReads() const { return handover_.subfolderReads; }

  const WalkPlace& Place() const { return place_; }
  std::uint64_t Serial() const { return serial_; }

 private:
  static constexpr std::size_t kBatch = 256;

  // What the thread that runs the read hands over to the walk, all under the mutex.
  struct Handover {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Result<std::shared_ptr<Folder>>> opened;
    std::vector<ListedEntry> ready;  // handed over, not yet taken
    bool done = false;
    std::optional<SystemError> listingError;
    std::exception_ptr failure;
    std::vector<std::shared_ptr<FolderRead>> subfolderReads;  // set before done
  };

  // The entries the walk took from the handover and has not yet stepped past.
  struct WalkCursor {
    std::vector<ListedEntry> entries;
    std::size_t next = 0;
  };

  void ListAndGiveSubfolders(const std::shared_ptr<Folder>& folder, FolderReadAhead& readAhead,
                             std::vector<ListedEntry>& batch, std::size_t& entries);
  void Hand(std::vector<ListedEntry>& batch, bool done);
  // A look-up that the system failed is noted as the folder's error, as a failing listing is.
  LookupStatus LookUp(Folder& folder, std::string_view hostName, DirectoryRecord& record);

  const WalkPlace place_;       // the read-ahead's order of its queue
  const std::string path_;      // the thread's, for the rules
  const std::uint64_t serial_;  // the read-ahead's name for it
  std::atomic<bool> claimed_ = false;
  FolderOpening opening_;  // the claimer's
  Handover handover_;      // the running thread's and the walk's
  WalkCursor taken_;       // the walk's
};

// Threads that read folders ahead of a walk, the one the walk enters soonest first. A read
// given waits in a queue, holding nothing of its own, until a thread starts it; at most
// `folders` reads are started and not yet taken by the walk, each holding a descriptor, and
// none is started while the reads done and not yet taken hold `entries` entries or more. So
// the threads may go far down the tree (on a cold disk they need many folders to choose from
// to keep their reads side by side) without holding a wide tree's records, and whatever room
// the walk frees goes to the folder it needs soonest. The threads are started at the first
// read given, as many as wanted and the system gives (ScanThreads), and more at a read given
// after more are wanted: where the system gives none, the walk reads alone. Made shared, as
// its threads hold it while they run, and stopped when the walk ends.
class FolderReadAhead : public std::enable_shared_from_this<FolderReadAhead> {
 public:
  // threads: the most that may run, all wanted until Want says fewer. rules and rootLength: as
  // FolderRules takes them; the read-ahead keeps its own copy, as a thread that a disk holds
  // may outlive the walk.
  FolderReadAhead(int threads, std::size_t folders, std::size_t entries,
                  ThreadStarter start = [](std::function<void()> work) { return std::thread(std::move(work)); },
                  IgnoreRules rules = {}, std::size_t rootLength = 0)
      : mostThreads_(threads),
        wantedThreads_(threads),
        foldersLimit_(folders),
        entriesLimit_(entries),
        rules_(std::move(rules)),
        rootLength_(rootLength),
        threads_(std::move(start)) {}
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  // Stops the threads; a read under way ends at its next entry. Returns once they have
  // ended, or after a moment: a thread that a disk holds in a call that does not return is
  // left to end by itself (with the read-ahead, which it holds), so that the walk can end
  // without it.
  void Stop();
  // No read is given from then on, and none not started is run: the walk goes on by itself
  // once the reads under way are done.
  void Disable();
  // The threads to run from the next read given on, up to the most it was made with; none that
  // runs is ended.
  void Want(int threads);
  // Whether no read is under way; waits a few milliseconds at most, so that the walk keeps
  // polling meanwhile.
  bool Drained();
  // Reads of the folders, given to the threads, each in the place of its folder; all null
  // while the read-ahead is disabled or has no thread.
  std::vector<std::shared_ptr<FolderRead>> Give(const std::vector<FolderToRead>& folders);
  // The walk took a read that was given: to use it, or, claimed, to do the work itself.
  void Taken(FolderRead& read, bool claimed);
  bool Stopped() const { return stopped_; }
  const IgnoreRules& Rules() const { return rules_; }
  std::size_t RootLength() const { return rootLength_; }

 private:
  void StartThreads();
  void Work();
  void Finished(const FolderRead& read, std::size_t entries);
  // Whether a thread may start a read; under the mutex.
  bool RoomToStart() const { return started_ < foldersLimit_ && held_ < entriesLimit_; }
  static bool EnteredLater(const std::shared_ptr<FolderRead>& a, const std::shared_ptr<FolderRead>& b);

  std::mutex mutex_;  // guards every field below but the limits, stopped_ and threads_
  std::condition_variable wake_;     // a read to start, or the read-ahead stopped: for the threads
  std::condition_variable allDone_;  // no read queued or under way: for Drained

  const int mostThreads_;
  int wantedThreads_;
  int runningThreads_ = 0;
  bool threadsRefused_ = false;  // the system gave fewer than asked: it is not asked again
  bool disabled_ = false;
  const std::size_t foldersLimit_;
  const std::size_t entriesLimit_;
  const IgnoreRules rules_;
  const std::size_t rootLength_;
  std::uint64_t lastSerial_ = 0;
  std::size_t inFlight_ = 0;  // given and not yet done
  std::size_t started_ = 0;   // started by a thread and not yet taken by the walk
  std::size_t held_ = 0;      // the entries of the reads finished and not yet taken
  std::unordered_map<std::uint64_t, std::size_t> finishedEntries_;  // those reads, by serial
  std::unordered_set<std::uint64_t> takenUnfinished_;  // reads the walk took before they finished
  std::vector<std::shared_ptr<FolderRead>> queue_;
  std::atomic<bool> stopped_ = false;
  ScanThreads threads_;  // started at a read given, under the mutex; ended by Stop
};

}  // namespace driftmark
