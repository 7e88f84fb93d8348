#include "scan/folder_read_ahead.h"

#include <algorithm>
#include <chrono>

#include "platform/name_order.h"
#include "scan/folder_rules.h"
#include "scan/listing_errors.h"

namespace driftmark {
namespace {
constexpr auto kLongestWait = std::chrono::milliseconds(5);
}  // namespace

// The order of the queue, a heap whose top is the read the walk needs soonest.
bool FolderReadAhead::EnteredLater(const std::shared_ptr<FolderRead>& a, const std::shared_ptr<FolderRead>& b) {
  return a->Place() > b->Place();
}

// The walk enters the subfolders of a folder from the last one in its order to the first.
WalkPlace SubfolderPlace(const WalkPlace& parent, std::size_t index) {
  WalkPlace place;
  place.reserve(parent.size() + 1);
  place.assign(parent.begin(), parent.end());
  place.push_back(UINT32_MAX - static_cast<std::uint32_t>(std::min<std::size_t>(index, UINT32_MAX)));
  return place;
}

FolderRead::FolderRead(FolderToRead folder, std::uint64_t serial)
    : place_(std::move(folder.place)),
      path_(std::move(folder.path)),
      serial_(serial),
      opening_{std::move(folder.parent), std::move(folder.hostName)} {}

std::optional<FolderOpening> FolderRead::Claim() {
  if (claimed_.exchange(true)) return std::nullopt;
  return std::move(opening_);
}

std::size_t FolderRead::Run(FolderOpening opening, FolderReadAhead& readAhead) {
  std::vector<ListedEntry> batch;
  std::size_t entries = 0;
  try {
    Result<std::unique_ptr<Folder>> opened = opening.parent->OpenSubfolder(opening.hostName);
    opening.parent.reset();
    std::shared_ptr<Folder> folder = opened ? std::shared_ptr<Folder>(std::move(*opened)) : nullptr;
    {
      std::lock_guard lock(handover_.mutex);
      handover_.opened = folder ? Result<std::shared_ptr<Folder>>(folder) : Result<std::shared_ptr<Folder>>(opened.Error());
    }
    handover_.changed.notify_all();
    if (folder) ListAndGiveSubfolders(folder, readAhead, batch, entries);
  } catch (...) {
    std::lock_guard lock(handover_.mutex);
    handover_.failure = std::current_exception();
  }
  Hand(batch, true);
  return entries;
}

// Hands the entries over in batches as it lists them, and at the end gives the reads of the
// subfolders that are no other file system's root, in the walk's order of subfolders.
void FolderRead::ListAndGiveSubfolders(const std::shared_ptr<Folder>& folder, FolderReadAhead& readAhead,
                                       std::vector<ListedEntry>& batch, std::size_t& entries) {
  std::string hostName;
  FolderRules rules(readAhead.Rules(), readAhead.RootLength());
  rules.Enter(path_);
  std::vector<FolderToRead> subfolders;  // every subfolder, in the listing's order
  std::vector<std::string> names;        // their program names
  std::vector<bool> mountRoots;          // which are another file system's root
  while (!readAhead.Stopped()) {
    Result<ListingStep> step = folder->NextName(hostName);
    if (!step) {
      std::lock_guard lock(handover_.mutex);
      handover_.listingError = step.Error();
    }
    if (!step || *step == ListingStep::kEnd) break;
    ListedEntry entry;  // moved into the batch at the end of each turn
    if (hostName == "." || hostName == ".." || LookUp(*folder, hostName, entry.record) != LookupStatus::kFound ||
        rules.LeavesOut(entry.record))
      continue;
    if (entry.record.IsDirectory()) {
      entry.hostName = hostName;
      names.push_back(entry.record.name);
      mountRoots.push_back(entry.record.mountRoot);
      std::string path = readAhead.Rules().Empty() ? std::string() : path_ + entry.record.name + "\\";
      subfolders.push_back({folder, hostName, {}, std::move(path)});
    }
    batch.push_back(std::move(entry));
    ++entries;
    if (batch.size() == kBatch) Hand(batch, false);
  }
  FolderNameOrder byName;
  const std::vector<std::size_t>& order =
      byName.Of(subfolders.size(), [&](std::size_t i) -> std::string_view { return names[i]; });
  std::vector<FolderToRead> toRead;
  std::vector<std::size_t> ranks;  // of those read, in the walk's order of subfolders
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    if (mountRoots[order[rank]]) continue;
    FolderToRead& subfolder = subfolders[order[rank]];
    subfolder.place = SubfolderPlace(place_, rank);
    toRead.push_back(std::move(subfolder));
    ranks.push_back(rank);
  }
  std::vector<std::shared_ptr<FolderRead>> given = readAhead.Give(toRead);
  std::vector<std::shared_ptr<FolderRead>> reads(subfolders.size());
  for (std::size_t i = 0; i < ranks.size(); ++i) reads[ranks[i]] = std::move(given[i]);
  std::lock_guard lock(handover_.mutex);
  handover_.subfolderReads = std::move(reads);
}

void FolderRead::Hand(std::vector<ListedEntry>& batch, bool done) {
  {
    std::lock_guard lock(handover_.mutex);
    std::vector<ListedEntry>& ready = handover_.ready;
    if (ready.empty()) ready.swap(batch);
    else ready.insert(ready.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    handover_.done = done;
  }
  batch.clear();
  handover_.changed.notify_all();
}

std::optional<Result<std::shared_ptr<Folder>>> FolderRead::AwaitFolder() {
  std::unique_lock lock(handover_.mutex);
  if (!handover_.changed.wait_for(lock, kLongestWait, [this] { return handover_.opened || handover_.done; }))
    return std::nullopt;
  if (!handover_.opened) std::rethrow_exception(handover_.failure);
  return handover_.opened;
}

EntryStep FolderRead::Next(ListedEntry& entry) {
  if (taken_.next == taken_.entries.size()) {
    std::unique_lock lock(handover_.mutex);
    if (handover_.ready.empty() && !handover_.done) handover_.changed.wait_for(lock, kLongestWait);
    if (handover_.ready.empty()) {
      if (!handover_.done) return EntryStep::kNone;
      if (handover_.failure) std::rethrow_exception(handover_.failure);
      return EntryStep::kEnd;
    }
    taken_.entries.clear();
    taken_.entries.swap(handover_.ready);
    taken_.next = 0;
  }
  entry = std::move(taken_.entries[taken_.next++]);
  return EntryStep::kEntry;
}

LookupStatus FolderRead::LookUp(Folder& folder, std::string_view hostName, DirectoryRecord& record) {
  std::optional<SystemError> failure;
  LookupStatus status = LookUpListed(folder, hostName, record, failure);
  if (failure) {
    std::lock_guard lock(handover_.mutex);
    if (!handover_.listingError) handover_.listingError = failure;
  }
  return status;
}

std::optional<SystemError> FolderRead::ListingError() {
  std::lock_guard lock(handover_.mutex);
  return handover_.listingError;
}

void FolderReadAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
  threads_.AwaitEnd();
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

void FolderReadAhead::Want(int threads) {
  std::lock_guard lock(mutex_);
  wantedThreads_ = std::min(threads, mostThreads_);
}

// Under the mutex. Where the system gives fewer threads, or none, the walk reads the folders
// that they would have read itself.
void FolderReadAhead::StartThreads() {
  int more = wantedThreads_ - runningThreads_;
  int started = threads_.Start(more, [self = shared_from_this()] { self->Work(); });
  runningThreads_ += started;
  threadsRefused_ = started < more;
}

std::vector<std::shared_ptr<FolderRead>> FolderReadAhead::Give(const std::vector<FolderToRead>& folders) {
  std::vector<std::shared_ptr<FolderRead>> reads(folders.size());
  if (folders.empty()) return reads;
  bool room = false;
  {
    std::lock_guard lock(mutex_);
    if (runningThreads_ < wantedThreads_ && !threadsRefused_ && !stopped_) StartThreads();
    if (runningThreads_ <= 0 || stopped_ || disabled_) return reads;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      reads[i] = std::make_shared<FolderRead>(folders[i], ++lastSerial_);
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
    if (claimed) {  // no thread will run it
      --inFlight_;
      return;
    }
    bool wasFull = !RoomToStart();
    --started_;
    auto finished = finishedEntries_.find(read.Serial());
    if (finished == finishedEntries_.end()) {
      takenUnfinished_.insert(read.Serial());
    } else {
      held_ -= finished->second;
      finishedEntries_.erase(finished);
    }
    roomMade = wasFull && RoomToStart() && !queue_.empty();
  }
  if (roomMade) wake_.notify_one();
}

void FolderReadAhead::Finished(const FolderRead& read, std::size_t entries) {
  std::lock_guard lock(mutex_);
  --inFlight_;
  if (takenUnfinished_.erase(read.Serial()) == 0) {
    finishedEntries_.emplace(read.Serial(), entries);
    held_ += entries;
  }
  if (inFlight_ == 0) allDone_.notify_all();
}

// The soonest read that no one claimed, as far as there is room to start it.
void FolderReadAhead::Work() {
  for (;;) {
    std::shared_ptr<FolderRead> read;
    std::optional<FolderOpening> opening;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || (!queue_.empty() && RoomToStart()); });
      if (stopped_) return;
      std::pop_heap(queue_.begin(), queue_.end(), EnteredLater);
      read = std::move(queue_.back());
      queue_.pop_back();
      opening = read->Claim();
      if (!opening) continue;  // the walk's now
      ++started_;
    }
    std::size_t entries = read->Run(std::move(*opening), *this);
    Finished(*read, entries);
  }
}

}  // namespace driftmark
