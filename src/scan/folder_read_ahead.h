#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder.h"
#include "platform/records.h"
#include "platform/result.h"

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
// subfolders add to it, the last one listed least, as the walk enters it first.
using WalkPlace = std::vector<std::uint32_t>;

// The place of the subfolder that is the index-th folder of its parent's listing.
WalkPlace SubfolderPlace(const WalkPlace& parent, std::size_t index);

// A folder to read: the subfolder of parent by that name, at its place in the walk.
struct FolderToRead {
  std::shared_ptr<Folder> parent;
  std::string hostName;
  WalkPlace place;
};

// One folder opened through its parent, listed and looked up by a thread of the read-ahead
// while the walk writes the folders before it. Its entries come in the listing's order.
// Once listed, it gives the reads of its own subfolders to the read-ahead, so that the
// threads go down the tree ahead of the walk.
class FolderRead {
 public:
  explicit FolderRead(FolderToRead folder);

  // Whether no one started the read yet: it is then the caller's, and no thread's.
  bool Claim() { return !claimed_.exchange(true); }
  // A thread's work: opens the folder, lists it and looks up every entry, until done or
  // the read-ahead stops.
  void Run(FolderReadAhead& readAhead);

  // For the walk, once the read is under way: the folder, or why it could not be opened; null
  // while the thread is still opening it, after a few milliseconds at most, so that the walk
  // keeps polling while a disk does not answer. Rethrows what the read threw.
  std::optional<Result<std::shared_ptr<Folder>>> AwaitFolder();
  // The next entry; waits a few milliseconds at most, so that the walk keeps polling.
  // Rethrows what the read threw.
  EntryStep Next(ListedEntry& entry);
  // Once Next gave kEnd: why the listing failed, if it did.
  std::optional<SystemError> ListingError();
  // Once Next gave kEnd: the reads given for the folder's subfolders, in the order of their
  // entries (null where none was given: another file system's root, or the read-ahead
  // disabled).
  const std::vector<std::shared_ptr<FolderRead>>& SubfolderReads() const { return subfolderReads_; }

 private:
  static constexpr std::size_t kBatch = 256;

  void Hand(std::vector<ListedEntry>& batch, bool done);
  // A look-up that the system failed is noted as the folder's error, as a failing listing is.
  LookupStatus LookUp(Folder& folder, std::string_view hostName, DirectoryRecord& record);

  FolderToRead folder_;
  std::atomic<bool> claimed_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Result<std::shared_ptr<Folder>>> opened_;
  std::vector<ListedEntry> ready_;  // handed over by the thread, not yet taken
  bool done_ = false;
  std::optional<SystemError> listingError_;
  std::exception_ptr failure_;
  std::vector<std::shared_ptr<FolderRead>> subfolderReads_;  // set before done_

  std::vector<ListedEntry> taken_;  // the walk's alone
  std::size_t nextTaken_ = 0;

  friend class FolderReadAhead;
  std::size_t entries_ = 0;  // the thread's until it is done with the read
  bool finished_ = false;  // guarded by the read-ahead's mutex: the thread is done with it
  bool withWalk_ = false;  // guarded by the read-ahead's mutex: the walk has taken it
};

// Starts a thread that runs work, or throws std::system_error where the system gives none.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

// Threads that read folders ahead of a walk, the one the walk enters soonest first. A read
// given waits in a queue, holding nothing of its own, until a thread starts it; at most
// `folders` reads are started and not yet taken by the walk, each holding a descriptor, and
// none is started while the reads done and not yet taken hold `entries` entries or more. So
// the threads may go far down the tree (on a cold disk they need many folders to choose from
// to keep their reads side by side) without holding a wide tree's records, and whatever room
// the walk frees goes to the folder it needs soonest. The threads are started at the first
// read given, as many as the system gives: where it gives none, the walk reads alone.
// Made shared, as its threads hold it while they run, and stopped when the walk ends.
class FolderReadAhead : public std::enable_shared_from_this<FolderReadAhead> {
 public:
  FolderReadAhead(int threads, std::size_t folders, std::size_t entries,
                  ThreadStarter start = [](std::function<void()> work) { return std::thread(std::move(work)); })
      : threadCount_(threads), foldersLimit_(folders), entriesLimit_(entries), start_(std::move(start)) {}
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;

  // Stops the threads; a read under way ends at its next entry. Returns once they have
  // ended, or at once after a moment: a thread that a disk holds in a call that does not
  // return is left to end by itself (with the read-ahead, which it holds), so that the walk
  // can end without it.
  void Stop();
  // No read is given from then on, and none not started is run: the walk goes on by itself
  // once the reads under way are done.
  void Disable();
  // Whether no read is under way; waits a few milliseconds at most, so that the walk keeps
  // polling meanwhile.
  bool Drained();
  // Reads of the folders, given to the threads, each in the place of its folder; all null
  // while the read-ahead is disabled or has no thread.
  std::vector<std::shared_ptr<FolderRead>> Give(const std::vector<FolderToRead>& folders);
  // The walk took a read that was given: to use it, or, claimed, to do the work itself.
  void Taken(FolderRead& read, bool claimed);
  bool Stopped() const { return stopped_; }

 private:
  void StartThreads();
  void Work();
  void Finished(FolderRead& read);
  // Whether a thread may start a read; under the mutex.
  bool RoomToStart() const { return started_ < foldersLimit_ && held_ < entriesLimit_; }
  static bool EnteredLater(const std::shared_ptr<FolderRead>& a, const std::shared_ptr<FolderRead>& b);

  std::mutex mutex_;
  std::condition_variable wake_;     // a read to start, or the read-ahead stopped: for the threads
  std::condition_variable allDone_;  // no read queued or under way: for Drained
  std::condition_variable threadsEnded_;  // no thread running: for Stop

  int threadCount_;
  bool disabled_ = false;
  std::size_t foldersLimit_;
  std::size_t entriesLimit_;
  std::size_t inFlight_ = 0;  // given and not yet done
  std::size_t started_ = 0;   // started by a thread and not yet taken by the walk
  std::size_t held_ = 0;      // the entries of the reads done and not yet taken
  std::vector<std::shared_ptr<FolderRead>> queue_;
  std::atomic<bool> stopped_ = false;
  ThreadStarter start_;
  std::vector<std::thread> threads_;  // started at the first read given
  int running_ = 0;                   // threads not yet ended
};

}  // namespace driftmark
