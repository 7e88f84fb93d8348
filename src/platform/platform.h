#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/drive.h"
#include "platform/folder.h"
#include "platform/opener.h"
#include "platform/records.h"
#include "platform/result.h"
#include "platform/text_file.h"

namespace driftmark {

// Word that the machine's mounts changed: a descriptor that becomes readable then.
class MountWatch {
 public:
  virtual ~MountWatch() = default;
  virtual int Descriptor() = 0;
  // Takes in what the descriptor reported: true when the mounts changed since the last call.
  virtual bool Drain() = 0;
};

// What the last listing of the drives tells of their letters.
struct LetterNotice {
  // The letter table (or the folder that holds it) and why it could not be read or is
  // damaged, while the drives have the letters of their mount points' order in place of the
  // recorded ones: a letter then only guesses which disk it names. Empty otherwise.
  std::string unusableTable;
  // The letter table that could not be written, and why; empty otherwise.
  std::string unwrittenTable;
  // What else a user is told, one line each: drives that carry one UUID.
  std::vector<std::string> notes;
};

// The operating-system services that the program's logic uses. Paths are the program's:
// a drive root such as C:\ and backslash-separated names in the program's form. Checked
// operations throw IoError naming the path and the system's reason.
class Platform {
 public:
  virtual ~Platform() = default;

  // Drives, in letter order, as listed last.
  virtual std::vector<Drive> Drives() = 0;
  // Lists the drives again, as mounts come and go.
  virtual void RefreshDrives() = 0;
  // What kept the drives' recorded letters from being used (the drives then have today's
  // letters) or recorded at the last listing, naming the letter table and the reason: one
  // line each, as the window shows it; null where nothing did.
  virtual std::optional<std::string> DriveLettersProblem() = 0;
  // What the last listing tells besides, which is no failure: the drives that carry one UUID,
  // one line each, as the window shows it; null where none do.
  virtual std::optional<std::string> DriveLettersNote() = 0;
  // The same at the last listing, in parts, for a caller that must not take a guessed letter.
  virtual LetterNotice DriveLetterNotice() { return {}; }
  // Null where the system cannot tell.
  virtual std::unique_ptr<MountWatch> WatchMounts() = 0;
  // Whether a listed drive's file system is still the one mounted at its mount point.
  virtual DriveState StateOf(const Drive& drive) = 0;
  // Why the drive does not answer, when it does not.
  virtual Result<DiskSpace> DiskFreeSpace(const std::string& driveRoot) = 0;

  // The listed drive whose root a text is, written as listed ("D:\"). Throws IoError naming
  // the text and why when it is none: a letter of no drive, or a folder of one.
  Drive DriveAtRoot(const std::string& driveRoot);
  // Before a scan: the drive root must be a listed drive's, the drive still be the file system
  // listed, and answer the free-space query. Throws IoError naming the drive (its root and
  // mount point) and the reason when it is not so.
  void CheckDriveForScan(const std::string& driveRoot);

  // Host path of a program path; null when it names no drive.
  std::optional<std::string> HostPath(const std::string& programPath);
  // The host path of one of the program's own files, as messages name it; the text as it is
  // when it names no drive.
  std::string HostPathText(const std::string& programPath) { return HostPath(programPath).value_or(programPath); }
  // A drive root as messages name it, with the mount point that a Linux administrator knows it
  // by: "E:\ (/mnt/photos)"; the root alone where no drive of this machine has its letter.
  std::string DriveRootText(const std::string& driveRoot);
  // Program path of a host path, on the drive whose mount point holds it; null when none does.
  std::optional<std::string> ProgramPath(const std::string& hostPath);

  // The folder at a program path, resolved piece by piece without following links, or why it
  // cannot be opened.
  virtual Result<std::unique_ptr<Folder>> OpenFolder(const std::string& folderPath) = 0;
  // The device ("major:minor", as a Drive tells it) of the file system that an open folder
  // lies on; null where the system cannot tell.
  virtual std::optional<std::string> DeviceOf(Folder&) { return std::nullopt; }
  // A drive's root folder for a walk, as OpenFolder opens it. Throws IoError naming the drive
  // as CheckDriveForScan does where the folder lies on another device than the drive listed:
  // a disk mounted in the drive's place since the check.
  Result<std::unique_ptr<Folder>> OpenDriveRoot(const std::string& drivePath);

  // How many threads may open, list and look up folders ahead of a walk, each through a
  // Folder of its own (and OpenSubfolder of a parent shared with the others); 0: the walk's
  // thread alone. On a cold disk, reads in flight side by side shorten a walk several fold.
  virtual int FolderReadThreads() { return 0; }
  // How many folders those threads may have read, or be reading, ahead of the walk, each
  // holding a descriptor until the walk takes it.
  virtual std::size_t FoldersToReadAhead() { return 0; }
  // Whether the calling thread read from a disk (what the memory cache did not hold) since
  // it last asked: then the walk waits for the disk, and threads reading side by side help
  // even on one CPU.
  virtual bool ThreadReadFromDisk() { return false; }
  // How many CPUs the process may run on (its affinity, which taskset and cgroups narrow):
  // threads beyond them wait for the walk's own CPU, and on one they only cost.
  virtual int UsableCpus() { return 1; }
  // A thread that runs work; throws std::system_error where the system gives no more.
  virtual std::thread StartThread(std::function<void()> work) { return std::thread(std::move(work)); }

  // A folder's records, "." and ".." included, in the file system's own order; empty when
  // it cannot be listed.
  std::vector<DirectoryRecord> ListFolder(const std::string& folderPath);
  // The record of one file or folder; a path ending with a backslash names none.
  std::optional<DirectoryRecord> LookupFile(const std::string& path);
  bool FileExists(const std::string& path);
  bool DirectoryExists(const std::string& path);

  // One folder level; an existing folder is no error.
  virtual void CreateDirectory(const std::string& path) = 0;
  virtual Result<void> DeleteFile(const std::string& path) = 0;
  // Never replaces an existing file: then it fails.
  virtual Result<void> RenameFile(const std::string& from, const std::string& to) = 0;
  // A snapshot or report of place's folder, to be named place's name once it is whole (see
  // NewFile). Created exclusively where no listing shows it: never through a link, never
  // opening a FIFO or a device. Throws IoError naming the folder + name.
  virtual std::unique_ptr<NewFile> CreateNewFile(const NewFilePlace& place) = 0;
  // Removes what killed programs left unfinished of their new files in the folder; what a
  // running program writes stays.
  virtual void RemoveUnfinishedFiles(const std::string& folderPath) = 0;
  // Regular files only: a FIFO or a device is refused, never opened.
  virtual std::unique_ptr<InputFile> OpenFile(const std::string& path) = 0;

  // The program's own notion of a current directory; the process's is never changed.
  void SetCurrentDirectory(const std::string& path);
  // Without a trailing backslash, but for a drive root.
  const std::string& CurrentDirectory() const { return currentDirectory_; }

  // Where Snapshots and Reports go (a program path): the executable's folder, or the user's
  // data folder when that is an installation's program folder, cannot be written or lies on
  // no drive.
  virtual std::string WorkingFolder() = 0;

  virtual LocalTime Now() = 0;
  // Opens a file or folder with the desktop's default application. Returns at once, with the
  // opener on its way, which tells when it has ended and whether it failed.
  virtual std::unique_ptr<Opener> OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) = 0;

 private:
  std::string currentDirectory_;
};

// A file time in local time, with the zone offset in force at that instant.
LocalTime LocalTimeOf(FileTime time);
// A date in the user's short date format.
std::string ShortDateText(const LocalTime& date);

}  // namespace driftmark
