#include "platform/linux_platform.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/file_calls.h"
#include "platform/drive_letters.h"
#include "platform/file_system_uuid.h"
#include "platform/io_error.h"
#include "platform/linux_folder.h"
#include "platform/linux_opener.h"
#include "platform/mount_info.h"
#include "platform/mount_monitor.h"
#include "platform/name_mapping.h"
#include "platform/program_path.h"
#include "platform/whole_file.h"

namespace driftmark {
namespace {

class DescriptorInputFile : public InputFile {
 public:
  DescriptorInputFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  ~DescriptorInputFile() override { close(descriptor_); }
  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t got = read(descriptor_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw IoError(path_, errno);
    }
  }

 private:
  int descriptor_;
  std::string path_;
};

// The result of a call that answers 0, or -1 with errno set.
Result<void> Done(int answer) {
  if (answer != 0) return SystemError{errno};
  return {};
}

bool IsRemovableDevice(const std::string& device) {
  // A partition tells through its parent disk.
  for (const char* relative : {"/removable", "/../removable"}) {
    std::string flag = ReadWholeFile(("/sys/dev/block/" + device + relative).c_str());
    if (!flag.empty()) return flag[0] == '1';
  }
  return false;
}

bool IsFolder(const std::string& hostPath) {
  std::error_code error;
  return std::filesystem::is_directory(hostPath, error);
}

// A table of a few dozen lines: anything much larger is no letter table.
constexpr std::size_t kMaxLetterTableBytes = 1 << 20;

// A deep tree keeps one descriptor open per level of the walk.
void RaiseDescriptorLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::string DataHomeFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/driftmark";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : "/root") + "/.local/share/driftmark";
}

// An installed copy runs from the installation's program folder (bin, below any prefix): no
// place for data even where it can be written, as /usr/bin can by root. The build names it.
bool IsInstalledProgramFolder(const std::string& hostFolder) {
  const std::string installed = DRIFTMARK_INSTALL_BINDIR;
  return hostFolder == installed || hostFolder.ends_with("/" + installed);
}

}  // namespace

LinuxPlatform::LinuxPlatform(LetterQuery lettersWithFiles) : lettersWithFiles_(std::move(lettersWithFiles)) {
  RaiseDescriptorLimit();
}

std::vector<Drive> LinuxPlatform::Drives() {
  if (!drivesListed_) RefreshDrives();
  return drives_;
}

void LinuxPlatform::RefreshDrives() {
  std::vector<Drive> mounted = MountedDrives(MountTable(), Probes());
  // Today's letters find the working folder, where the table of the letters to keep lies.
  drives_ = TodaysLetters(mounted);
  drivesListed_ = true;
  letterNotice_ = {};
  KeepRecordedLetters(mounted);
}

void LinuxPlatform::KeepRecordedLetters(const std::vector<Drive>& mounted) {
  std::string table;
  try {
    table = WorkingHostFolder() + "/" + kLetterTableName;
  } catch (const IoError& error) {
    letterNotice_.unusableTable = error.what() + std::string("; the letter table in it cannot be read");
    return;
  }
  LetterAssignment letters;
  try {
    letters = AssignDriveLetters(ReadFileWhole(table, kMaxLetterTableBytes), mounted, std::time(nullptr),
                                 LettersWithFilesNow());
  } catch (const IoError& error) {
    letterNotice_.unusableTable = error.what();
    return;
  }
  if (!letters.tableText) {
    letterNotice_.unusableTable = IoError(table, letters.damage).what();
    return;
  }
  drives_ = letters.drives;
  letterNotice_.notes = letters.notes;
  try {
    ReplaceFileWhole(table, *letters.tableText);
  } catch (const IoError& error) {
    letterNotice_.unwrittenTable = error.what() + std::string("; the letters of new drives are not recorded");
  }
}

// Asked under today's letters, which name the working folder. Where the files cannot be told,
// every letter keeps its disk.
std::string LinuxPlatform::LettersWithFilesNow() {
  if (!lettersWithFiles_) return kDriveLetters;
  try {
    return lettersWithFiles_(*this);
  } catch (const std::exception&) {
    return kDriveLetters;
  }
}

std::optional<std::string> LinuxPlatform::DriveLettersProblem() {
  if (!letterNotice_.unusableTable.empty())
    return letterNotice_.unusableTable +
           "; until it is mended or removed, drives have the letters of their mount points' order";
  if (!letterNotice_.unwrittenTable.empty()) return letterNotice_.unwrittenTable;
  return std::nullopt;
}

std::optional<std::string> LinuxPlatform::DriveLettersNote() {
  std::string note;
  for (const std::string& line : letterNotice_.notes) note += (note.empty() ? "" : "\n") + line;
  if (note.empty()) return std::nullopt;
  return note;
}

std::unique_ptr<MountWatch> LinuxPlatform::WatchMounts() { return WatchKernelMounts(); }

DriveState LinuxPlatform::StateOf(const Drive& drive) {
  return driftmark::StateOf(drive, MountTable(), Probes());
}

std::string LinuxPlatform::MountTable() { return ReadWholeFile("/proc/self/mountinfo"); }

DriveProbes LinuxPlatform::Probes() { return {IsFolder, IsRemovableDevice, FileSystemUuid}; }

Result<DiskSpace> LinuxPlatform::DiskFreeSpace(const std::string& driveRoot) {
  std::optional<std::string> host = HostPath(driveRoot);
  if (!host) return SystemError{ENOENT};
  struct statvfs status {};
  if (statvfs(host->c_str(), &status) != 0) return SystemError{errno};
  return DiskSpace{std::uint64_t{status.f_bfree} * status.f_frsize, std::uint64_t{status.f_blocks} * status.f_frsize,
                   std::uint64_t{status.f_bavail} * status.f_frsize};
}

Result<std::unique_ptr<Folder>> LinuxPlatform::OpenFolder(const std::string& folderPath) {
  std::optional<ProgramPathParts> parts = SplitProgramPath(folderPath);
  std::optional<std::string> root = parts ? HostPath(std::string(1, parts->letter) + ":\\") : std::nullopt;
  if (!root) return SystemError{ENOENT};
  Result<std::unique_ptr<Folder>> folder = LinuxFolder::Open(*root);
  for (std::size_t i = 0; folder && i < parts->names.size(); ++i)
    folder = (*folder)->OpenSubfolder(HostName(parts->names[i]));
  return folder;
}

std::optional<std::string> LinuxPlatform::DeviceOf(Folder& folder) {
  std::optional<std::uint64_t> mount = folder.MountId();
  if (!mount) return std::nullopt;
  std::string device = DeviceOfMount(MountTable(), *mount);
  if (device.empty()) return std::nullopt;
  return device;
}

std::string LinuxPlatform::HostPathOrThrow(const std::string& path) {
  std::optional<std::string> host = HostPath(path);
  if (!host) throw IoError(path, "the path lies on no drive");
  return *host;
}

void LinuxPlatform::CreateDirectory(const std::string& path) {
  std::string host = HostPathOrThrow(path);
  if (mkdir(host.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(host))) throw IoError(path, errno);
}

Result<void> LinuxPlatform::DeleteFile(const std::string& path) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return SystemError{ENOENT};
  return Done(unlink(host->c_str()));
}

Result<void> LinuxPlatform::RenameFile(const std::string& from, const std::string& to) {
  std::optional<std::string> hostFrom = HostPath(from);
  std::optional<std::string> hostTo = HostPath(to);
  if (!hostFrom || !hostTo) return SystemError{ENOENT};
  return RenameWithoutReplacing(AT_FDCWD, hostFrom->c_str(), AT_FDCWD, hostTo->c_str());
}

std::unique_ptr<NewFile> LinuxPlatform::CreateNewFile(const NewFilePlace& place) {
  NewFilePlace file{.folder = WithTrailingSeparator(place.folder), .name = place.name, .taken = place.taken};
  std::optional<std::string> host = HostPath(file.folder);
  if (!host) throw IoError(file.folder + file.name, "the path lies on no drive");
  return LinuxNewFile::Create(*host, file, PlaceOfUnfinishedFiles());
}

void LinuxPlatform::RemoveUnfinishedFiles(const std::string& folderPath) {
  if (std::optional<std::string> host = HostPath(folderPath)) driftmark::RemoveUnfinishedFiles(*host);
}

std::unique_ptr<InputFile> LinuxPlatform::OpenFile(const std::string& path) {
  std::string host = HostPathOrThrow(path);
  // Non-blocking, so that a FIFO cannot hang the open; then refused as no regular file.
  int descriptor = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) throw IoError(path, errno);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    int error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    close(descriptor);
    if (error == EINVAL) throw IoError(path, "not a regular file");
    throw IoError(path, error);
  }
  fcntl(descriptor, F_SETFL, O_RDONLY);
  return std::make_unique<DescriptorInputFile>(descriptor, path);
}

std::string LinuxPlatform::ExecutableFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  return folder.empty() ? "/" : folder.string();
}

std::string LinuxPlatform::WorkingFolder() {
  std::string host = WorkingHostFolder();
  std::optional<std::string> folder = ProgramPath(host);
  if (!folder) throw IoError(host, "the folder lies on no drive");
  return *folder;
}

std::string LinuxPlatform::WorkingHostFolder() {
  std::string executableFolder = ExecutableFolder();
  bool besideWritable = LiesOnItsDrive(executableFolder) && access(executableFolder.c_str(), W_OK) == 0;
  if (besideWritable && !IsInstalledProgramFolder(executableFolder)) return executableFolder;
  std::string dataFolder = DataHomeFolder();
  std::error_code error;
  std::filesystem::create_directories(dataFolder, error);
  if (error) throw IoError(dataFolder, error.value());
  // The program's paths follow no link, so a data folder reached through one (a home folder
  // under a linked /home) is named by where it really lies.
  std::filesystem::path real = std::filesystem::canonical(dataFolder, error);
  return error ? dataFolder : real.string();
}

bool LinuxPlatform::LiesOnItsDrive(const std::string& hostFolder) {
  std::optional<std::string> path = ProgramPath(hostFolder);
  if (!path) return false;
  std::vector<Drive> drives = Drives();
  auto drive = std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == (*path)[0]; });
  // A drive listed without its device, or a folder whose mount cannot be told, is taken at its word.
  if (drive == drives.end() || drive->device.empty()) return true;
  Result<std::unique_ptr<Folder>> folder = LinuxFolder::Open(hostFolder);
  std::optional<std::string> device = folder ? DeviceOf(**folder) : std::nullopt;
  return !device || *device == drive->device;
}

LocalTime LinuxPlatform::Now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalTimeOf(static_cast<FileTime>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

std::unique_ptr<Opener> LinuxPlatform::OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return std::make_unique<LinuxOpener>("it lies on no drive");
  return LinuxOpener::Start(OpenerProgram(), HostPath(workingFolder), *host);
}

// On a cold disk the threads keep their reads side by side only with many folders to choose
// from: the walk's order spreads its next folders all over the tree.
std::size_t LinuxPlatform::FoldersToReadAhead() {
  constexpr std::size_t kMostFolders = 1024;
  struct rlimit descriptors {};
  if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) return kMostFolders;
  return std::min<std::size_t>(kMostFolders, descriptors.rlim_cur / 2);
}

int LinuxPlatform::UsableCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::max(1, CPU_COUNT(&allowed));
}

// The kernel counts the 512-byte blocks each thread had read from a device, metadata
// included. A few stray pages are not taken for a cold disk (over a cached tree the walk
// reads a page now and then: a block bitmap to write its output, metadata the cache let go),
// while a cold walk reads dozens between two questions (ext4 reads 32 blocks of inodes at once).
bool LinuxPlatform::ThreadReadFromDisk() {
  constexpr long kStrayPages = 8L * (4096 / 512);
  thread_local long blocksRead = 0;
  struct rusage usage {};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return false;
  bool readMore = usage.ru_inblock - blocksRead > kStrayPages;
  blocksRead = usage.ru_inblock;
  return readMore;
}

}  // namespace driftmark
