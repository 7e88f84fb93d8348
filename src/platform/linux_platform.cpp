#include "platform/linux_platform.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_calls.h"
#include "platform/io_error.h"
#include "platform/linux_folder.h"
#include "platform/mount_info.h"
#include "platform/name_mapping.h"
#include "platform/program_path.h"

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

std::string ReadWholeFile(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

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

LinuxPlatform::LinuxPlatform() {
  RaiseDescriptorLimit();
  RefreshDrives();
}

void LinuxPlatform::RefreshDrives() {
  drives_ = DrivesFromMountInfo(ReadWholeFile("/proc/self/mountinfo"), {IsFolder, IsRemovableDevice});
}

std::vector<Drive> LinuxPlatform::Drives() { return drives_; }

std::optional<DiskSpace> LinuxPlatform::DiskFreeSpace(const std::string& driveRoot) {
  std::optional<std::string> host = HostPath(driveRoot);
  struct statvfs status {};
  if (!host || statvfs(host->c_str(), &status) != 0) return std::nullopt;
  return DiskSpace{std::uint64_t{status.f_bavail} * status.f_frsize, std::uint64_t{status.f_blocks} * status.f_frsize};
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

std::unique_ptr<NewFile> LinuxPlatform::CreateNewFile(const std::string& folderPath, const std::string& name) {
  std::string folder = WithTrailingSeparator(folderPath);
  std::optional<std::string> host = HostPath(folder);
  if (!host) throw IoError(folder + name, "the path lies on no drive");
  return LinuxNewFile::Create(*host, folder, name, PlaceOfUnfinishedFiles());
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
  std::string executableFolder = ExecutableFolder();
  std::optional<std::string> beside = ProgramPath(executableFolder);
  bool besideWritable = beside && access(executableFolder.c_str(), W_OK) == 0;
  if (besideWritable && !IsInstalledProgramFolder(executableFolder)) return *beside;
  std::string dataFolder = DataHomeFolder();
  std::error_code error;
  std::filesystem::create_directories(dataFolder, error);
  if (error) throw IoError(dataFolder, error.value());
  // The program's paths follow no link, so a data folder reached through one (a home folder
  // under a linked /home) is named by where it really lies.
  std::filesystem::path real = std::filesystem::canonical(dataFolder, error);
  if (!error) dataFolder = real.string();
  std::optional<std::string> data = ProgramPath(dataFolder);
  if (!data) throw IoError(dataFolder, "the folder lies on no drive");
  return *data;
}

LocalTime LinuxPlatform::Now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return LocalTimeOf(static_cast<FileTime>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

void LinuxPlatform::OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) {
  std::optional<std::string> host = HostPath(path);
  std::optional<std::string> folder = HostPath(workingFolder);
  if (!host) return;
  // Started with an argument vector, never a shell line; the middle child exits at once so
  // that the opener is not left as a zombie of ours.
  pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      if (folder && chdir(folder->c_str()) != 0) _exit(127);
      execlp("xdg-open", "xdg-open", host->c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

}  // namespace driftmark
