/*
 * Runs the real Linux platform with faults, callbacks and drives that a test chooses. OpenFolder
 * wraps the real folder in a ControlledFolder once a folder fault or callback is set, and that
 * wrapper wraps each subfolder it opens, so the settings reach the whole tree. CreateNewFile does
 * the same for files with a write budget or a naming callback. Settings for folders and files are
 * looked up by program path, not host path. Mount changes travel through one eventfd that the
 * platform owns and its watches read.
 */
#include "support/test_platform.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "platform/io_error.h"
#include "platform/name_mapping.h"
#include "platform/program_path.h"

namespace driftmark::testing {
namespace {

// A match of the path's beginning, so an entry blocks everything below it too. "C:\Data\" blocks
// "C:\Data\Sub\" but not "C:\Database\"; without its last backslash it would block both.
bool IsBlocked(const std::set<std::string>& blocked, const std::string& folderPath) {
  for (const std::string& folder : blocked)
    if (folderPath.rfind(folder, 0) == 0) return true;
  return false;
}

// Refuses to enter the blocked subfolders below it, as a folder without permission would,
// tells the folders a test names as the roots of other file systems, breaks off the listings
// that a test names, and lets a test act between the listing of an entry and its look-up.
class ControlledFolder : public Folder {
 public:
  // The path must end in a backslash, since names are appended to it directly. The platform is
  // held by reference and must outlive this folder.
  ControlledFolder(std::unique_ptr<Folder> folder, std::string path, const TestPlatform& platform)
      : folder_(std::move(folder)), path_(std::move(path)), platform_(platform) {}

  Result<ListingStep> NextName(std::string& hostName) override {
    // With namesBefore at 2, two calls pass and the third fails. A failed call does not raise
    // namesGiven_, so the calls after it fail as well; 0 fails the first call.
    std::optional<int> error = Locked([&]() -> std::optional<int> {
      auto failure = platform_.failingListings.find(path_);
      if (failure != platform_.failingListings.end() && namesGiven_ >= failure->second.namesBefore)
        return failure->second.error;
      return std::nullopt;
    });
    if (error) return SystemError{*error};
    ++namesGiven_;
    return folder_->NextName(hostName);
  }
  LookupStatus Lookup(std::string_view hostName, DirectoryRecord& record) override {
    // The callback runs ahead of the fault checks and the real look-up, so what it changes on the
    // disk or in the failing look-ups already counts for this entry.
    std::string path = path_ + ProgramName(hostName);
    // The test's own callback, not a copy: one may count what it is called for.
    if (const auto& before = *Locked([&] { return &platform_.beforeLookup; })) before(path);
    if (Locked([&] { return platform_.throwingLookups.count(path) > 0; })) throw IoError(path, EIO);
    // Forgets the error of an earlier look-up, so that LookupError() reports the real folder's
    // unless this call makes one.
    lookupError_.reset();
    std::optional<int> failing = Locked([&]() -> std::optional<int> {
      auto failure = platform_.failingLookups.find(path);
      return failure == platform_.failingLookups.end() ? std::nullopt : std::optional<int>(failure->second);
    });
    if (failing) {
      lookupError_ = SystemError{*failing};
      return LookupStatus::kUnknown;
    }
    LookupStatus status = folder_->Lookup(hostName, record);
    // Keys in mountRoots end in a backslash, unlike those of the look-up faults. Only a folder
    // that was really found is marked.
    if (status == LookupStatus::kFound && record.IsDirectory() &&
        Locked([&] { return platform_.mountRoots.count(path + "\\") > 0; }))
      record.mountRoot = true;
    return status;
  }
  Result<std::unique_ptr<Folder>> OpenSubfolder(std::string_view hostName) override {
    std::string path = path_ + ProgramName(hostName) + "\\";
    if (const auto& before = *Locked([&] { return &platform_.beforeOpen; })) before(path);
    std::optional<int> refused = Locked([&]() -> std::optional<int> {
      // Blocking is checked first, so a folder that is both blocked and listed in failingOpens is
      // refused with EACCES.
      if (IsBlocked(platform_.blockedFolders, path)) return EACCES;
      auto failure = platform_.failingOpens.find(path);
      return failure == platform_.failingOpens.end() ? std::nullopt : std::optional<int>(failure->second);
    });
    if (refused) return SystemError{*refused};
    Result<std::unique_ptr<Folder>> folder = folder_->OpenSubfolder(hostName);
    if (!folder) return folder;
    // The subfolder gets the same platform and its own full path, which keeps the faults working
    // at any depth.
    return std::make_unique<ControlledFolder>(std::move(*folder), path, platform_);
  }
  std::optional<std::uint64_t> MountId() override { return folder_->MountId(); }
  std::optional<std::string> LinkTarget(std::string_view hostName) override { return folder_->LinkTarget(hostName); }
  Result<ContentsRead> ReadContents(std::string_view hostName,
                                    const std::function<void(std::string_view)>& consume) override {
    std::string path = path_ + ProgramName(hostName);
    std::optional<int> failing = Locked([&]() -> std::optional<int> {
      auto failure = platform_.failingReads.find(path);
      return failure == platform_.failingReads.end() ? std::nullopt : std::optional<int>(failure->second);
    });
    if (failing) return SystemError{*failing};
    // Only the address is taken under the lock; the callback itself runs outside it.
    const auto& during = *Locked([&] { return &platform_.duringRead; });
    bool first = true;
    return folder_->ReadContents(hostName, [&](std::string_view bytes) {
      // The first piece is delivered before the callback runs, so a test can change the file when
      // part of it has already been read. Later pieces do not call it again.
      consume(bytes);
      if (first && during) during(path);
      first = false;
    });
  }
  // An error the test made takes precedence over the real folder's.
  SystemError LookupError() const override { return lookupError_.value_or(folder_->LookupError()); }

 private:
  // The test's faults are read under the platform's lock, never while a test's callback runs
  // (one may hold a thread until the test lets it go): a thread that a walk left behind on a
  // held disk reads them, and the platform's end then follows its last read.
  template <typename Read>
  auto Locked(Read read) const -> decltype(read()) {
    // Held only while read() runs, which returns a number, a flag or an address and calls nothing
    // of the test's.
    std::lock_guard lock(platform_.controlsMutex);
    return read();
  }

  std::unique_ptr<Folder> folder_;
  std::optional<SystemError> lookupError_;  // one the test made
  std::string path_;
  const TestPlatform& platform_;
  std::size_t namesGiven_ = 0;
};

// A new file whose writes fail once a budget of bytes is spent, and whose naming the test
// hears of.
class WatchedNewFile : public NewFile {
 public:
  WatchedNewFile(std::unique_ptr<NewFile> file, std::optional<std::size_t> budget,
                 const std::function<void(const std::string& path)>& afterNaming)
      : file_(std::move(file)), budget_(budget), afterNaming_(afterNaming) {}
  void Write(std::string_view bytes) override {
    // The part that still fits is written first, as on a disk that fills up. With a budget of 10,
    // two writes of 6 bytes leave 10 in the file: the first passes, the second writes 4 and
    // throws. The budget is then 0, so a further write of even one byte throws, while one that
    // fits exactly passes.
    if (budget_ && bytes.size() > *budget_) {
      file_->Write(bytes.substr(0, *budget_));
      budget_ = 0;
      throw IoError(file_->Path(), ENOSPC);
    }
    if (budget_) *budget_ -= bytes.size();
    file_->Write(bytes);
  }
  void Close() override {
    // The callback comes after the real close, and is not called if that throws.
    file_->Close();
    Named();
  }
  bool CloseIfFree() override {
    // A file that was not closed under its name is not reported.
    if (!file_->CloseIfFree()) return false;
    Named();
    return true;
  }
  void NameAs(const std::string& name) override { file_->NameAs(name); }
  const std::string& Path() const override { return file_->Path(); }

 private:
  void Named() {
    if (afterNaming_) afterNaming_(file_->Path());
  }

  std::unique_ptr<NewFile> file_;
  std::optional<std::size_t> budget_;  // none: writes never fail
  std::function<void(const std::string& path)> afterNaming_;
};

// Reads the eventfd that SignalMountChange writes.
class EventWatch : public MountWatch {
 public:
  // The descriptor is borrowed: the platform closes it, so a watch must not be used after the
  // platform's end.
  explicit EventWatch(int descriptor) : descriptor_(descriptor) {}
  int Descriptor() override { return descriptor_; }
  bool Drain() override {
    std::uint64_t count = 0;
    // A read takes the whole count and sets it back to zero, so three signals before a drain give
    // one true. With none pending, the non-blocking read fails at once and gives false.
    return read(descriptor_, &count, sizeof count) == sizeof count;
  }

 private:
  int descriptor_;
};

}  // namespace

TestPlatform::TestPlatform() : mountChanges_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TestPlatform::~TestPlatform() {
  // Waits for a thread that is just reading the test's faults before the members go.
  std::lock_guard lock(controlsMutex);
  close(mountChanges_);
}

void TestPlatform::RemoveDrive(char letter) {
  std::erase_if(drives_, [letter](const Drive& drive) { return drive.letter == letter; });
}

void TestPlatform::SetDevice(char letter, const std::string& device) {
  for (Drive& drive : drives_)
    if (drive.letter == letter) drive.device = device;
}

std::thread TestPlatform::StartThread(std::function<void()> work) {
  // Unset means no limit. A value of 2 lets two threads start and makes the third call throw, as
  // does each later one. EAGAIN is the error std::thread itself reports when the system has no
  // thread to give.
  if (threadsToStart && (*threadsToStart)-- <= 0)
    throw std::system_error(EAGAIN, std::generic_category(), "no thread to start");
  std::thread started = LinuxPlatform::StartThread(std::move(work));
  // Counted after the start, so a start that throws is left out.
  ++threadsStarted;
  return started;
}

void TestPlatform::SignalMountChange() {
  std::uint64_t one = 1;
  // An eventfd takes exactly eight bytes and adds them to its count, which makes the descriptor
  // readable for whoever polls it.
  if (write(mountChanges_, &one, sizeof one) != sizeof one) throw std::runtime_error("cannot signal a mount change");
}

std::unique_ptr<MountWatch> TestPlatform::WatchMounts() { return std::make_unique<EventWatch>(mountChanges_); }

DriveState TestPlatform::StateOf(const Drive& drive) {
  // Drives without an entry keep the state they were listed with.
  auto found = driveStates.find(drive.letter);
  return found == driveStates.end() ? DriveState::kAsListed : found->second;
}

void TestPlatform::AddDrive(char letter, const std::string& hostFolder, DriveKind kind) {
  drives_.push_back({letter, kind, hostFolder, "testfs"});
  // Keeps the list in letter order whatever order a test adds drives in. A letter added twice
  // stays twice, and RemoveDrive takes out both.
  std::sort(drives_.begin(), drives_.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

void TestPlatform::SetFileSystem(char letter, const std::string& uuid, const std::string& source) {
  for (Drive& drive : drives_)
    if (drive.letter == letter) {
      drive.uuid = uuid;
      drive.source = source;
      drive.fileSystemRoot.assign(1, '/');
    }
}

Result<DiskSpace> TestPlatform::DiskFreeSpace(const std::string& driveRoot) {
  // A root listed as unanswering fails even where diskSpace has figures for it; a root in neither
  // is asked of the real disk.
  if (unanswering.count(driveRoot)) return SystemError{EIO};
  auto found = diskSpace.find(driveRoot);
  if (found != diskSpace.end()) return found->second;
  return LinuxPlatform::DiskFreeSpace(driveRoot);
}

Result<std::unique_ptr<Folder>> TestPlatform::OpenFolder(const std::string& folderPath) {
  // Settings are compared with the form that ends in a backslash, while the real platform gets the
  // path as it was passed.
  std::string path = WithTrailingSeparator(folderPath);
  if (IsBlocked(blockedFolders, path)) return SystemError{EACCES};
  if (auto failure = failingOpens.find(path); failure != failingOpens.end()) return SystemError{failure->second};
  Result<std::unique_ptr<Folder>> folder = LinuxPlatform::OpenFolder(folderPath);
  // Decided once, at opening: a folder opened while nothing was set stays unwrapped, and so do its
  // subfolders. At least one setting must therefore be made before the walk opens its first
  // folder.
  if (!folder || (blockedFolders.empty() && mountRoots.empty() && failingListings.empty() && failingOpens.empty() &&
                  !beforeLookup && !beforeOpen && throwingLookups.empty() && failingLookups.empty() &&
                  failingReads.empty() && !duringRead))
    return folder;
  return std::make_unique<ControlledFolder>(std::move(*folder), path, *this);
}

Result<void> TestPlatform::DeleteFile(const std::string& path) {
  if (failingDeletes) return SystemError{*failingDeletes};
  return LinuxPlatform::DeleteFile(path);
}

std::unique_ptr<NewFile> TestPlatform::CreateNewFile(const NewFilePlace& place) {
  std::unique_ptr<NewFile> file = LinuxPlatform::CreateNewFile(place);
  std::optional<std::size_t> budget;
  // The part may occur anywhere in the file's name, and the first entry that matches sets the
  // budget even if later ones match too.
  for (const auto& [part, bytes] : failWritesAfter)
    if (!budget && place.name.find(part) != std::string::npos) budget = bytes;
  if (!budget && !afterNaming) return file;
  return std::make_unique<WatchedNewFile>(std::move(file), budget, afterNaming);
}

std::string TestPlatform::WorkingFolder() {
  return workingFolder.empty() ? LinuxPlatform::WorkingFolder() : workingFolder;
}

std::unique_ptr<Opener> TestPlatform::OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) {
  // Recorded before the real call, so an attempt that fails is listed as well.
  opened.emplace_back(path, workingFolder);
  return LinuxPlatform::OpenWithDefaultApp(path, workingFolder);
}

}  // namespace driftmark::testing
