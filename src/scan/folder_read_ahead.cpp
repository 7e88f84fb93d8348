#include "scan/folder_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "scan/listing_errors.h"

namespace driftmark {
namespace {
constexpr auto kLongestWait = std::chrono::milliseconds(5);
// How long Stop waits for the threads: they end within microseconds, unless a disk holds one.
constexpr auto kThreadsEndWithin = std::chrono::milliseconds(250);
}  // namespace

// The order of the queue, a heap whose top is the read the walk needs soonest.
bool FolderReadAhead::EnteredLater(const std::shared_ptr<FolderRead>& a, const std::shared_ptr<FolderRead>& b) {
  return a->folder_.place > b->folder_.place;
}

// The walk enters the subfolders of a folder from the last one listed to the first.
WalkPlace SubfolderPlace(const WalkPlace& parent, std::size_t index) {
  WalkPlace place;
  place.reserve(parent.size() + 1);
  place.assign(parent.begin(), parent.end());
  place.push_back(UINT32_MAX - static_cast<std::uint32_t>(std::min<std::size_t>(index, UINT32_MAX)));
  return place;
}

FolderRead::FolderRead(FolderToRead folder) : folder_(std::move(folder)) {}

void FolderRead::Run(FolderReadAhead& readAhead) {
  std::vector<ListedEntry> batch;
  try {
    Result<std::unique_ptr<Folder>> opened = folder_.parent->OpenSubfolder(folder_.hostName);
    std::shared_ptr<Folder> folder = opened ? std::shared_ptr<Folder>(std::move(*opened)) : nullptr;
    {
      std::lock_guard lock(mutex_);
      opened_ = folder ? Result<std::shared_ptr<Folder>>(folder) : Result<std::shared_ptr<Folder>>(opened.Error());
    }
    changed_.notify_all();
    std::string hostName;
    std::vector<FolderToRead> subfolders;  // every subfolder, in the listing's order
    std::vector<std::size_t> readable;     // those that are no other file system's root
    while (folder && !readAhead.Stopped()) {
      Result<ListingStep> step = folder->NextName(hostName);
      if (!step) {
        std::lock_guard lock(mutex_);
        listingError_ = step.Error();
      }
      if (!step || *step == ListingStep::kEnd) break;
      ListedEntry entry;  // moved into the batch at the end of each turn
      if (hostName == "." || hostName == ".." || LookUp(*folder, hostName, entry.record) != LookupStatus::kFound)
        continue;
      if (entry.record.IsDirectory()) {
        entry.hostName = hostName;
        if (!entry.record.mountRoot) readable.push_back(subfolders.size());
        subfolders.push_back({folder, hostName, SubfolderPlace(folder_.place, subfolders.size())});
      }
      batch.push_back(std::move(entry));
      ++entries_;
      if (batch.size() == kBatch) Hand(batch, false);
    }
    std::vector<FolderToRead> toRead;
    toRead.reserve(readable.size());
    for (std::size_t index : readable) toRead.push_back(subfolders[index]);
    std::vector<std::shared_ptr<FolderRead>> given = readAhead.Give(toRead);
    std::vector<std::shared_ptr<FolderRead>> reads(subfolders.size());
    for (std::size_t i = 0; i < readable.size(); ++i) reads[readable[i]] = std::move(given[i]);
    std::lock_guard lock(mutex_);
    subfolderReads_ = std::move(reads);
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  Hand(batch, true);
}

void FolderRead::Hand(std::vector<ListedEntry>& batch, bool done) {
  {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) ready_.swap(batch);
    else ready_.insert(ready_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    done_ = done;
  }
  batch.clear();
  changed_.notify_all();
}

std::optional<Result<std::shared_ptr<Folder>>> FolderRead::AwaitFolder() {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kLongestWait, [this] { return opened_ || done_; })) return std::nullopt;
  if (!opened_) std::rethrow_exception(failure_);
  return opened_;
}

EntryStep FolderRead::Next(ListedEntry& entry) {
  if (nextTaken_ == taken_.size()) {
    std::unique_lock lock(mutex_);
    if (ready_.empty() && !done_) changed_.wait_for(lock, kLongestWait);
    if (ready_.empty()) {
      if (!done_) return EntryStep::kNone;
      if (failure_) std::rethrow_exception(failure_);
      return EntryStep::kEnd;
    }
    taken_.clear();
    taken_.swap(ready_);
    nextTaken_ = 0;
  }
  entry = std::move(taken_[nextTaken_++]);
  return EntryStep::kEntry;
}

LookupStatus FolderRead::LookUp(Folder& folder, std::string_view hostName, DirectoryRecord& record) {
  std::optional<SystemError> failure;
  LookupStatus status = LookUpListed(folder, hostName, record, failure);
  if (failure) {
    std::lock_guard lock(mutex_);
    if (!listingError_) listingError_ = failure;
  }
  return status;
}

std::optional<SystemError> FolderRead::ListingError() {
  std::lock_guard lock(mutex_);
  return listingError_;
}

void FolderReadAhead::Stop() {
  std::unique_lock lock(mutex_);
  stopped_ = true;
  wake_.notify_all();
  bool ended = threadsEnded_.wait_for(lock, kThreadsEndWithin, [this] { return running_ == 0; });
  lock.unlock();
  for (std::thread& thread : threads_) ended ? thread.join() : thread.detach();
  threads_.clear();
}

// The reads not started are dropped; the descriptors of those under way are free once they
// are done and the walk lets go of them.
void FolderReadAhead::Disable() {
  std::lock_guard lock(mutex_);
  disabled_ = true;
  for (const std::shared_ptr<FolderRead>& queued : queue_)
    if (queued->Claim()) --inFlight_;
  queue_.clear();
}

bool FolderReadAhead::Drained() {
  std::unique_lock lock(mutex_);
  return allDone_.wait_for(lock, kLongestWait, [this] { return inFlight_ == 0; });
}

// Under the mutex. A thread that the system cannot give leaves the walk fewer threads, or
// none: the walk reads the folders itself then, which is no error of the scan.
void FolderReadAhead::StartThreads() {
  threads_.reserve(threadCount_);
  try {
    for (int i = 0; i < threadCount_; ++i) {
      threads_.push_back(start_([self = shared_from_this()] { self->Work(); }));
      ++running_;
    }
  } catch (const std::system_error&) {
  }
  threadCount_ = static_cast<int>(threads_.size());
}

std::vector<std::shared_ptr<FolderRead>> FolderReadAhead::Give(const std::vector<FolderToRead>& folders) {
  std::vector<std::shared_ptr<FolderRead>> reads(folders.size());
  if (folders.empty()) return reads;
  bool room = false;
  {
    std::lock_guard lock(mutex_);
    if (threadCount_ > 0 && threads_.empty() && !stopped_) StartThreads();
    if (threadCount_ <= 0 || stopped_ || disabled_) return reads;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      reads[i] = std::make_shared<FolderRead>(folders[i]);
      queue_.push_back(reads[i]);
      std::push_heap(queue_.begin(), queue_.end(), EnteredLater);
    }
    inFlight_ += folders.size();
    room = RoomToStart();
  }
  // A thread for each read it may start: waking them all for one would cost more than the read.
  for (std::size_t i = 0; room && i < folders.size(); ++i) wake_.notify_one();
  return reads;
}

void FolderReadAhead::Taken(FolderRead& read, bool claimed) {
  bool roomMade = false;
  {
    std::lock_guard lock(mutex_);
    read.withWalk_ = true;
    if (claimed) {
      // No thread will run it; it may wait in the queue a while yet, and must not keep its
      // parent's descriptor open meanwhile: the walk opens it through a handle of its own.
      --inFlight_;
      read.folder_.parent.reset();
      return;
    }
    bool wasFull = !RoomToStart();
    --started_;
    if (read.finished_) held_ -= read.entries_;
    roomMade = wasFull && RoomToStart() && !queue_.empty();
  }
  if (roomMade) wake_.notify_one();
}

void FolderReadAhead::Finished(FolderRead& read) {
  std::lock_guard lock(mutex_);
  read.finished_ = true;
  --inFlight_;
  if (!read.withWalk_) held_ += read.entries_;
  if (inFlight_ == 0) allDone_.notify_all();
}

// The soonest read that no one claimed, as far as there is room to start it.
void FolderReadAhead::Work() {
  for (;;) {
    std::shared_ptr<FolderRead> read;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || (!queue_.empty() && RoomToStart()); });
      if (stopped_) {
        --running_;
        threadsEnded_.notify_all();
        return;
      }
      std::pop_heap(queue_.begin(), queue_.end(), EnteredLater);
      read = std::move(queue_.back());
      queue_.pop_back();
      if (!read->Claim()) continue;  // the walk's now
      ++started_;
    }
    read->Run(*this);
    Finished(*read);
  }
}

}  // namespace driftmark
