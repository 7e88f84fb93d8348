#pragma once

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux_platform.h"

namespace driftmark::testing {

// The real Linux platform, with what a test must control replaced: the drive table (letters
// mapped to temporary folders), the clock, free space, the opener, the working folder, and
// faults (folders that cannot be entered, writes that fail).
class TestPlatform : public LinuxPlatform {
 public:
  TestPlatform();
  ~TestPlatform() override;

  // Maps a letter to a host folder, with a kind.
  void AddDrive(char letter, const std::string& hostFolder, DriveKind kind = DriveKind::kFixed);
  // What the mount table and the device tell of a drive's file system; "/" its folder.
  void SetFileSystem(char letter, const std::string& uuid, const std::string& source);
  void RemoveDrive(char letter);
  // The device ("major:minor") that a drive was listed with; a drive without one is not
  // compared with the device its root lies on.
  void SetDevice(char letter, const std::string& device);
  // Tells the watch of mounts that they changed, as the kernel would.
  void SignalMountChange();

  std::vector<Drive> Drives() override { return drives_; }
  // The drives are what the test made them.
  void RefreshDrives() override { ++refreshes; }
  std::optional<std::string> DriveLettersProblem() override { return lettersProblem; }
  std::optional<std::string> DriveLettersNote() override { return lettersNote; }
  std::unique_ptr<MountWatch> WatchMounts() override;
  DriveState StateOf(const Drive& drive) override;
  Result<DiskSpace> DiskFreeSpace(const std::string& driveRoot) override;
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& folderPath) override;
  // beforeLookup runs test code that expects the walk's own thread: no read-ahead then.
  int FolderReadThreads() override {
    return beforeLookup ? 0 : folderReadThreads.value_or(LinuxPlatform::FolderReadThreads());
  }
  // The test folders are cached: unless readsFromDisk says otherwise, the walks read ahead as
  // on a disk that is read, so that every test runs the read-ahead whatever the CPUs.
  bool ThreadReadFromDisk() override { return readsFromDisk; }
  int UsableCpus() override { return usableCpus.value_or(LinuxPlatform::UsableCpus()); }
  // Fails as the system does once threadsToStart threads have been started; counts those it starts.
  std::thread StartThread(std::function<void()> work) override;
  // Fails with failingDeletes where that is set, as a file on a read-only disk does.
  Result<void> DeleteFile(const std::string& path) override;
  std::unique_ptr<NewFile> CreateNewFile(const NewFilePlace& place) override;
  std::string WorkingFolder() override;
  LocalTime Now() override { return now; }
  // Records what is opened, then opens it with openerProgram.
  std::unique_ptr<Opener> OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) override;

  LocalTime now{2003, 6, 19, 14, 30, 5, 0};
  // Free space per drive root; a drive missing here gives the real figures of its folder.
  std::map<std::string, DiskSpace> diskSpace;
  std::set<std::string> unanswering;  // drive roots whose free-space query fails
  std::map<char, DriveState> driveStates;  // by letter; a drive missing here is as listed
  std::optional<std::string> lettersProblem;
  std::optional<std::string> lettersNote;
  int refreshes = 0;
  std::vector<std::pair<std::string, std::string>> opened;  // (path, working folder)
  // What opens files in the desktop's place: by default a program that succeeds at once.
  std::string openerProgram = "true";
  std::string workingFolder;  // a program path; empty: the real choice
  // Program paths of folders (with trailing backslash) that cannot be entered or listed, nor
  // anything below them.
  std::set<std::string> blockedFolders;
  // Program paths of folders (with trailing backslash) whose records say they are the roots
  // of other mounted file systems.
  std::set<std::string> mountRoots;
  // Program paths of folders (with trailing backslash) whose listings fail with an error after
  // giving a number of names ("." and ".." among them), as a damaged folder's do.
  struct ListingFailure {
    std::size_t namesBefore = 0;
    int error = EIO;
  };
  std::map<std::string, ListingFailure> failingListings;
  // Program paths of folders (with trailing backslash) that fail to open with an errno value,
  // as a folder with a damaged inode or on a failing disk does.
  std::map<std::string, int> failingOpens;
  // Called with an entry's program path after its folder listed it and before its look-up.
  std::function<void(const std::string& path)> beforeLookup;
  // Called with a subfolder's program path (with trailing backslash) before it is opened
  // through its parent, in whichever thread opens it: a test may hold the opening there, as a
  // disk that does not answer would.
  std::function<void(const std::string& path)> beforeOpen;
  // Program paths whose look-up throws IoError (EIO), as a failing disk or a failed
  // allocation would make it throw, in whichever thread looks it up.
  std::set<std::string> throwingLookups;
  // Program paths whose look-up fails with an errno value, as a damaged inode's does.
  std::map<std::string, int> failingLookups;
  // Program paths of files whose contents cannot be read, with an errno value, as a file on a
  // failing disk's cannot.
  std::map<std::string, int> failingReads;
  // Called with a file's program path once the first bytes of its contents were read, in
  // whichever thread reads it: a test may change the file there, as a writer at work would.
  std::function<void(const std::string& path)> duringRead;
  // Threads that read folders ahead of a walk; unset: the real platform's.
  std::optional<int> folderReadThreads;
  // Threads that the system still gives (std::system_error, EAGAIN, after them); unset: all.
  std::optional<int> threadsToStart;
  std::atomic<int> threadsStarted = 0;
  // Whether a walk's thread is told that it read from the disk; false: the tree is warm.
  bool readsFromDisk = true;
  // The CPUs the process may run on; unset: the real affinity's.
  std::optional<int> usableCpus;
  // New files whose writes fail with ENOSPC once this many bytes have been written to them,
  // by a part of the name asked for.
  std::map<std::string, std::size_t> failWritesAfter;
  // Called with a new file's program path once it has its name.
  std::function<void(const std::string& path)> afterNaming;
  // The errno value with which every file deletion fails; unset: deletions are real.
  std::optional<int> failingDeletes;
  // New files wait under hidden names, as on a file system without unnamed files.
  bool hiddenNamesOnly = false;
  // Held while the folders that this platform hands out read the faults above.
  mutable std::mutex controlsMutex;

 protected:
  UnfinishedPlace PlaceOfUnfinishedFiles() const override {
    return hiddenNamesOnly ? UnfinishedPlace::kHiddenName : UnfinishedPlace::kUnnamed;
  }

 protected:
  std::string OpenerProgram() override { return openerProgram; }

 private:
  std::vector<Drive> drives_;
  int mountChanges_;  // an eventfd
};

}  // namespace driftmark::testing
