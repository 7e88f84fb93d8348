#pragma once

#include <functional>
#include <string>

#include "platform/linux_new_file.h"
#include "platform/mount_info.h"
#include "platform/platform.h"

namespace driftmark {

// The platform as this Linux machine provides it.
class LinuxPlatform : public Platform {
 public:
  // The letters that name files of the program's own in its working folder (its snapshots,
  // reports, saved rules), asked as the drives are listed: a drive that is away keeps its
  // letter only while one does. The platform knows none of those names; without it, every
  // letter does.
  using LetterQuery = std::function<std::string(Platform&)>;

  explicit LinuxPlatform(LetterQuery lettersWithFiles = {});

  // Listed at the first call, then at each RefreshDrives.
  std::vector<Drive> Drives() override;
  // Today's mounts under the letters that the letter table in the working folder keeps.
  void RefreshDrives() override;
  std::optional<std::string> DriveLettersProblem() override;
  std::optional<std::string> DriveLettersNote() override;
  LetterNotice DriveLetterNotice() override { return letterNotice_; }
  std::unique_ptr<MountWatch> WatchMounts() override;
  DriveState StateOf(const Drive& drive) override;
  Result<DiskSpace> DiskFreeSpace(const std::string& driveRoot) override;
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& folderPath) override;
  // By the mount the folder lies on, as the mount table lists it: what a file's st_dev tells
  // differs from it on btrfs subvolumes.
  std::optional<std::string> DeviceOf(Folder& folder) override;
  // A LinuxFolder may be used from any thread, one thread at a time, and opens subfolders
  // for several at once.
  int FolderReadThreads() override { return 8; }
  // Up to 1024, within half the descriptors the process may open.
  std::size_t FoldersToReadAhead() override;
  bool ThreadReadFromDisk() override;
  // As sched_getaffinity tells; 1 where it does not.
  int UsableCpus() override;
  void CreateDirectory(const std::string& path) override;
  Result<void> DeleteFile(const std::string& path) override;
  Result<void> RenameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<NewFile> CreateNewFile(const NewFilePlace& place) override;
  void RemoveUnfinishedFiles(const std::string& folderPath) override;
  std::unique_ptr<InputFile> OpenFile(const std::string& path) override;
  std::string WorkingFolder() override;
  LocalTime Now() override;
  std::unique_ptr<Opener> OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) override;

 protected:
  // The host folder of the running executable.
  virtual std::string ExecutableFolder();
  // Where new files wait until they are whole.
  virtual UnfinishedPlace PlaceOfUnfinishedFiles() const { return UnfinishedPlace::kUnnamed; }
  // The program that opens a file with the desktop's default application.
  virtual std::string OpenerProgram() { return "xdg-open"; }
  // The text of /proc/self/mountinfo, and what the machine tells of a mount's device.
  virtual std::string MountTable();
  virtual DriveProbes Probes();

 private:
  // Host path of a program path, or IoError naming it.
  std::string HostPathOrThrow(const std::string& path);
  // The working folder as a host path: found before the drives have their letters, since
  // the letter table lies in it.
  std::string WorkingHostFolder();
  // Whether a host folder lies on the file system of the drive whose path it has: a memory
  // file system mounted below a drive's folder (a tmpfs /tmp) has the drive's paths, but is
  // no drive.
  bool LiesOnItsDrive(const std::string& hostFolder);
  // Gives the mounted drives the letters that the table records, and records them.
  void KeepRecordedLetters(const std::vector<Drive>& mounted);
  std::string LettersWithFilesNow();

  LetterQuery lettersWithFiles_;
  std::vector<Drive> drives_;
  bool drivesListed_ = false;
  LetterNotice letterNotice_;
};

}  // namespace driftmark
