#include "scan/drive_walk.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/io_error.h"
#include "platform/name_mapping.h"
#include "platform/name_order.h"
#include "platform/program_path.h"
#include "scan/folder_read_ahead.h"
#include "scan/folder_rules.h"
#include "scan/listing_errors.h"

namespace driftmark {
namespace {

// The folders at the top of the walk's stack that it gives to the read-ahead itself (those
// it read alone, whose subfolders no thread gave); the threads give the rest as they list.
constexpr std::size_t kFoldersGivenByTheWalk = 8;
// Entries of folders read and not yet walked, beyond which no read is started: a wide
// folder's records wait in memory until the walk takes them.
constexpr std::size_t kEntriesHeld = 16384;
// Entries the walk reads itself between two questions whether it read from the disk.
constexpr std::size_t kEntriesBetweenChecks = 64;

// A folder still to visit: its parent stays open so that it is entered through the parent's
// handle, never through a path that something could have redirected meanwhile.
struct PendingFolder {
  std::shared_ptr<Folder> parent;
  std::string hostName;
  std::string path;  // without trailing backslash
  bool mountRoot = false;
  WalkPlace place;
  std::shared_ptr<FolderRead> read;  // once given to the read-ahead
  DeepFields deep;  // as the parent's listing found it
};

// A folder that could not be opened for want of descriptors would be recorded without its
// contents, and its files would later look new or deleted: the walk stops instead. Any other
// folder that cannot be opened is there without its contents (null), and is noted as a folder
// not read, with the reason: whether the system failed to read it (an I/O error, a damaged
// inode), its owner closed it (permission), or it went between its listing and its opening
// (moved, removed, replaced by a link). An empty folder in its place would have its files
// reported as new by the next comparison.
std::shared_ptr<Folder> Checked(Result<std::shared_ptr<Folder>> folder, const std::string& folderPath,
                                WalkCounts& counts) {
  if (!folder && folder.Error().OutOfDescriptors()) throw IoError(folderPath, folder.Error());
  if (folder) return std::move(*folder);
  counts.unreadFolders.push_back({folderPath, folder.Error()});
  return nullptr;
}

// The same, of a folder just opened.
std::shared_ptr<Folder> Checked(Result<std::unique_ptr<Folder>> folder, const std::string& folderPath,
                                WalkCounts& counts) {
  if (folder) return std::move(*folder);
  return Checked(Result<std::shared_ptr<Folder>>(folder.Error()), folderPath, counts);
}

// Lists a folder as the walk goes, looking up each entry: the walk's own reading, where no
// thread read the folder ahead. A listing that fails ends its folder too, with the error; a
// look-up that fails is noted as its folder's error too, and the listing goes on. An entry
// that a rule leaves out is passed by, as the read-ahead's threads pass it by.
class ListingAsWeGo {
 public:
  ListingAsWeGo(const IgnoreRules& rules, std::size_t rootLength) : rules_(rules, rootLength) {}

  void Start(Folder* folder, const std::string& folderPath) {
    folder_ = folder;
    error_.reset();
    rules_.Enter(folderPath);
  }
  EntryStep Next(ListedEntry& entry) {
    if (!folder_) return EntryStep::kEnd;
    Result<ListingStep> step = folder_->NextName(entry.hostName);
    if (!step) error_ = step.Error();
    if (!step || *step == ListingStep::kEnd) return EntryStep::kEnd;
    if (entry.hostName == "." || entry.hostName == "..") return EntryStep::kNone;
    LookupStatus status = LookUpListed(*folder_, entry.hostName, entry.record, error_);
    return status == LookupStatus::kFound && !rules_.LeavesOut(entry.record) ? EntryStep::kEntry : EntryStep::kNone;
  }
  std::optional<SystemError> Error() const { return error_; }

 private:
  Folder* folder_ = nullptr;
  std::optional<SystemError> error_;
  FolderRules rules_;
};

// A folder popped off the stack to be walked next.
struct NextFolder {
  std::string path;  // with trailing backslash
  WalkPlace place;
  std::shared_ptr<Folder> folder;  // null when it cannot be opened, or is another file system's root
  std::shared_ptr<FolderRead> read;  // when a thread went ahead with it
  DeepFields deep;  // as the parent's listing found it
};

// The walk's folders still to visit, and the reads of the next ones given to the read-ahead.
//
// When the read-ahead runs, and on how many threads, is what the machine offers: where the
// process may run on more than one CPU, threads list and look up folders from the start, one
// for each CPU (a warm tree keeps each of them busy with system calls, while the walk takes
// what they read); where the walk's own reads wait for the disk, every thread the platform
// allows, whatever the CPUs (reads side by side then shorten the wait). On one CPU and a
// warm tree none starts: a thread there only adds a hand-over per folder to the walk's work.
class FolderStack {
 public:
  // Asks first whether the walk's thread read from the disk, so that the next answer is of
  // the walk's own reads.
  FolderStack(Platform& platform, CancelPoll& poll, const IgnoreRules& rules, std::size_t rootLength)
      : poll_(poll),
        mostThreads_(platform.FolderReadThreads()),
        readAhead_(std::make_shared<FolderReadAhead>(mostThreads_, platform.FoldersToReadAhead(), kEntriesHeld,
                                                     StarterOf(platform), rules, rootLength)) {
    platform.ThreadReadFromDisk();
    int cpus = platform.UsableCpus();
    if (cpus > 1 && mostThreads_ > 0) {
      readAhead_->Want(cpus);
      readingAhead_ = true;
    }
  }
  ~FolderStack() { readAhead_->Stop(); }
  FolderStack(const FolderStack&) = delete;
  FolderStack& operator=(const FolderStack&) = delete;

  bool Empty() const { return stack_.empty(); }
  void Push(PendingFolder folder) { stack_.push_back(std::move(folder)); }

  // Puts the last `count` folders pushed, the subfolders of the folder just walked, in the
  // walk's order of subfolders (by name, as files are sorted), each with its place in it.
  void OrderSubfolders(const WalkPlace& parent, std::size_t count) {
    auto first = stack_.end() - static_cast<std::ptrdiff_t>(count);
    const std::vector<std::size_t>& order = subfolderOrder_.Of(count, [&](std::size_t i) {
      const std::string& path = first[static_cast<std::ptrdiff_t>(i)].path;
      return std::string_view(path).substr(path.rfind('\\') + 1);
    });
    std::vector<PendingFolder> ordered;
    ordered.reserve(count);
    for (std::size_t rank = 0; rank < count; ++rank) {
      ordered.push_back(std::move(first[static_cast<std::ptrdiff_t>(order[rank])]));
      ordered.back().place = SubfolderPlace(parent, rank);
    }
    std::move(ordered.begin(), ordered.end(), first);
  }

  // The reads that a thread gave for the subfolders of the folder just walked, to the last
  // `count` folders pushed, which are those subfolders in the same order.
  void TakeSubfolderReads(const FolderRead& read, std::size_t count) {
    const std::vector<std::shared_ptr<FolderRead>>& reads = read.SubfolderReads();
    for (std::size_t i = 0; i < count && i < reads.size(); ++i) stack_[stack_.size() - count + i].read = reads[i];
  }

  NextFolder Pop(Platform& platform, WalkCounts& counts) {
    PendingFolder pending = std::move(stack_.back());
    stack_.pop_back();
    NextFolder next{pending.path + "\\", std::move(pending.place), nullptr, nullptr, std::move(pending.deep)};
    // A read the walk claims is its own: its opening is dropped, as the walk opens the folder.
    bool claimed = pending.read && pending.read->Claim().has_value();
    if (pending.read) readAhead_->Taken(*pending.read, claimed);
    if (!pending.read || claimed) {
      next.folder = OpenPending(platform, pending, next.path, counts);
      return next;
    }
    std::optional<Result<std::shared_ptr<Folder>>> folder;
    while (!(folder = pending.read->AwaitFolder()))
      if (CancelledWhileWaiting(counts)) return next;  // entered without its contents: the walk ends there
    if (!*folder && folder->Error().OutOfDescriptors()) {
      next.folder = OpenFromRoot(platform, next.path, counts);
      return next;
    }
    next.folder = Checked(std::move(*folder), next.path, counts);
    if (next.folder) next.read = std::move(pending.read);
    return next;
  }

  // Opens the folder to visit next through its parent, or from the root when descriptors run
  // short.
  std::shared_ptr<Folder> OpenPending(Platform& platform, PendingFolder& pending, const std::string& folderPath,
                                      WalkCounts& counts) {
    if (pending.mountRoot) return nullptr;
    Result<std::unique_ptr<Folder>> folder =
        pending.parent ? pending.parent->OpenSubfolder(pending.hostName) : platform.OpenFolder(folderPath);
    if (folder || !folder.Error().OutOfDescriptors()) return Checked(std::move(folder), folderPath, counts);
    pending.parent.reset();
    return OpenFromRoot(platform, folderPath, counts);
  }

  // Descriptors ran short: the reads give theirs back, every folder still to visit gives up
  // its parent's handle, and the folder is opened from the drive root (piece by piece, no link
  // followed). The walk goes on by itself, as it does without read-ahead.
  std::shared_ptr<Folder> OpenFromRoot(Platform& platform, const std::string& folderPath, WalkCounts& counts) {
    readAhead_->Disable();
    readingAhead_ = false;
    for (PendingFolder& waiting : stack_) {
      waiting.read.reset();
      waiting.parent.reset();
    }
    while (!readAhead_->Drained())
      if (CancelledWhileWaiting(counts)) return nullptr;
    return Checked(platform.OpenFolder(folderPath), folderPath, counts);
  }

  // Starts the read-ahead on every thread allowed once the walk's own reads go to the disk
  // (asked after the root and then every kEntriesBetweenChecks entries); it stays on.
  void NoteOwnReads(Platform& platform, std::size_t entries) {
    if (waitedForTheDisk_) return;
    ownEntries_ += entries;
    if (askedOnce_ && ownEntries_ < kEntriesBetweenChecks) return;
    askedOnce_ = true;
    ownEntries_ = 0;
    if (!platform.ThreadReadFromDisk()) return;
    waitedForTheDisk_ = true;
    readingAhead_ = true;
    readAhead_->Want(mostThreads_);
  }

  // Gives the reads of the folders on top of the stack that have none yet, as far as the
  // read-ahead takes them: the top one is entered first.
  void ReadAhead() {
    if (!readingAhead_) return;
    std::vector<FolderToRead> folders;
    std::vector<std::size_t> places;
    std::size_t first = stack_.size() > kFoldersGivenByTheWalk ? stack_.size() - kFoldersGivenByTheWalk : 0;
    for (std::size_t i = first; i < stack_.size(); ++i) {
      const PendingFolder& pending = stack_[i];
      if (pending.read || pending.mountRoot || !pending.parent) continue;
      folders.push_back({pending.parent, pending.hostName, pending.place, pending.path + "\\"});
      places.push_back(i);
    }
    if (folders.empty()) return;
    std::vector<std::shared_ptr<FolderRead>> reads = readAhead_->Give(folders);
    for (std::size_t i = 0; i < places.size(); ++i) stack_[places[i]].read = std::move(reads[i]);
  }

 private:
  // A wait for the read-ahead's threads polls as the walk does: a disk that does not answer
  // must not keep Stop and Escape from ending the walk.
  bool CancelledWhileWaiting(WalkCounts& counts) {
    if (poll_.Cancelled()) counts.cancelled = true;
    return counts.cancelled;
  }

  CancelPoll& poll_;
  std::vector<PendingFolder> stack_;
  FolderNameOrder subfolderOrder_;
  const int mostThreads_;
  bool readingAhead_ = false;
  bool waitedForTheDisk_ = false;
  bool askedOnce_ = false;
  std::size_t ownEntries_ = 0;  // read by the walk itself since it last asked
  std::shared_ptr<FolderReadAhead> readAhead_;
};

// Hands a file to the visitor, with its link target where it is a link and the visitor asks.
// A read-ahead keeps no host name of a file: it is its program name turned back.
void VisitFile(WalkVisitor& visitor, const NextFolder& current, ListedEntry& entry) {
  DeepFields& deep = entry.record.deep;
  if (deep.IsLink() && current.folder && visitor.WantsLinkTargets())
    deep.linkTarget = current.folder->LinkTarget(HostName(entry.record.name)).value_or("");
  visitor.VisitFile(current.path, entry.record);
}

// The root has no parent to list it: its handle tells its fields.
DeepFields RootDeepFields(Folder* root) {
  DirectoryRecord itself;
  if (root && root->Lookup(".", itself) == LookupStatus::kFound) return itself.deep;
  return {};
}

}  // namespace

WalkCounts WalkDrive(Platform& platform, const std::string& drivePath, WalkVisitor& visitor, ProgressMeter& progress,
                     CancelPoll& poll, const IgnoreRules& rules) {
  WalkCounts counts;
  NextFolder current{WithTrailingSeparator(drivePath), {}, nullptr, nullptr, {}};
  FolderStack stack(platform, poll, rules, current.path.size());
  current.folder = Checked(platform.OpenDriveRoot(drivePath), current.path, counts);
  current.deep = RootDeepFields(current.folder.get());
  visitor.EnterFolder(current.path, true, current.folder, current.deep);
  ListingAsWeGo listing(rules, current.path.size());
  ListedEntry entry;
  for (;;) {
    listing.Start(current.folder.get(), current.path);
    std::size_t subfolders = 0;
    std::size_t entries = 0;
    for (EntryStep step; (step = current.read ? current.read->Next(entry) : listing.Next(entry)) != EntryStep::kEnd;) {
      if (step == EntryStep::kEntry) {
        ++entries;
        const DirectoryRecord& record = entry.record;
        progress.Advance(record.allocatedBytes);
        if (record.IsDirectory()) {
          stack.Push(
              {current.folder, entry.hostName, current.path + record.name, record.mountRoot, {}, nullptr, record.deep});
          ++subfolders;
          ++counts.folders;
        } else {
          VisitFile(visitor, current, entry);
          ++counts.files;
        }
      }
      if (poll.Cancelled()) counts.cancelled = true;
    }
    // A listing that failed is an error of the folder, noted with the entries listed until
    // then standing: a damaged folder must not pass for one that holds only what could be
    // read of it.
    std::optional<SystemError> listingError = current.read ? current.read->ListingError() : listing.Error();
    if (listingError) counts.unreadFolders.push_back({current.path, *listingError});
    visitor.EndFolder(current.path, counts.unreadFolders.empty() || counts.unreadFolders.back().path != current.path);
    stack.OrderSubfolders(current.place, subfolders);
    if (current.read) stack.TakeSubfolderReads(*current.read, subfolders);
    else stack.NoteOwnReads(platform, entries);
    // A folder read ahead that held nothing gave no entry to poll after: the walk's end is
    // polled too, so that a key held as the walk hands over to what follows is not missed.
    if (stack.Empty()) {
      if (poll.Cancelled()) counts.cancelled = true;
      break;
    }
    stack.ReadAhead();
    current = NextFolder();  // its descriptor goes before the next folder is opened
    current = stack.Pop(platform, counts);
    visitor.EnterFolder(current.path, false, current.folder, current.deep);
    if (counts.cancelled) break;
  }
  return counts;
}

}  // namespace driftmark
