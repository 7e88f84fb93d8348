#include "platform/linux_new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/file_calls.h"
#include "platform/io_error.h"
#include "platform/name_mapping.h"

namespace driftmark {
namespace {

constexpr std::string_view kUnfinishedPrefix = ".driftmark-unfinished-";

// What open() answers where the file system (or the kernel) has no unnamed files.
bool RefusesUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// ".driftmark-unfinished-4242-1": the process's id and a count of its new files, so distinct
// within this process; another process's names differ by its id, and a name that is taken all
// the same (a leftover, another namespace) is passed over. RemoveUnfinishedFiles takes only
// names of this form: a user's ".driftmark-unfinished-notes.txt" is no file of the program's.
std::string UnfinishedFileName() {
  static std::atomic<unsigned> counter{0};
  return std::string(kUnfinishedPrefix) + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

bool IsNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A new file of a hidden name, created exclusively, and locked for as long as it is open so
// that RemoveUnfinishedFiles of another copy of the program leaves it alone. Until the lock is
// taken, that copy may take the file for a leftover: one it removed is passed over. -1 with
// errno.
int CreateHidden(int folder, std::string& hiddenName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    hiddenName = UnfinishedFileName();
    int descriptor = openat(folder, hiddenName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return -1;
    if (descriptor < 0) continue;
    flock(descriptor, LOCK_EX);  // a file system without locks leaves the file unlocked
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_nlink > 0) return descriptor;
    close(descriptor);
  }
  return -1;
}

}  // namespace

std::unique_ptr<NewFile> LinuxNewFile::Create(const std::string& hostFolder, const NewFilePlace& file,
                                              UnfinishedPlace place) {
  std::string path = file.folder + file.name;
  int folder = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) throw IoError(path, errno);
  // A device, a FIFO, a link or a folder in the way is no file to put a report in place of.
  struct stat existing {};
  if (file.taken == NameTaken::kReplaced &&
      fstatat(folder, HostName(file.name).c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode)) {
    close(folder);
    throw IoError(path, "not a regular file, which is all that a new file may replace");
  }
  int descriptor = -1;
  if (place == UnfinishedPlace::kUnnamed) descriptor = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  std::string hiddenName;
  if (descriptor < 0 && (place == UnfinishedPlace::kHiddenName || RefusesUnnamedFiles(errno)))
    descriptor = CreateHidden(folder, hiddenName);
  if (descriptor < 0) {
    int error = errno;
    close(folder);
    throw IoError(path, error);
  }
  return std::unique_ptr<NewFile>(new LinuxNewFile(descriptor, hiddenName, folder, file.folder, file.taken, file.name));
}

LinuxNewFile::LinuxNewFile(int descriptor, std::string hiddenName, int folder, std::string programFolder,
                           NameTaken taken, std::string name)
    : folder_(folder),
      descriptor_(descriptor),
      hiddenName_(std::move(hiddenName)),
      programFolder_(std::move(programFolder)),
      name_(std::move(name)),
      taken_(taken),
      path_(programFolder_ + name_) {}

// A file never closed leaves nothing: an unnamed one goes with its descriptor.
LinuxNewFile::~LinuxNewFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!hiddenName_.empty()) unlinkat(folder_, hiddenName_.c_str(), 0);
  close(folder_);
}

void LinuxNewFile::Write(std::string_view bytes) { WriteAll(descriptor_, bytes, path_); }

void LinuxNewFile::Close() {
  if (fsync(descriptor_) != 0) throw IoError(path_, errno);
  if (taken_ == NameTaken::kReplaced) {
    Result<void> named = Replace(HostName(name_));
    if (!named) throw IoError(path_, named.Error());
  } else {
    NameFirstFree();
  }
  Named();
}

bool LinuxNewFile::CloseIfFree() {
  if (fsync(descriptor_) != 0) throw IoError(path_, errno);
  Result<void> named = Link(HostName(name_));
  if (!named && named.Error().number == EEXIST) return false;
  if (!named) throw IoError(path_, named.Error());
  Named();
  return true;
}

void LinuxNewFile::Named() {
  hiddenName_.clear();
  // The name is on disk only once its folder is. The file's own writes were checked by fsync.
  fsync(folder_);
  close(descriptor_);
  descriptor_ = -1;
}

void LinuxNewFile::NameFirstFree() {
  for (int number = 1;; ++number) {
    std::string name = number == 1 ? name_ : NumberedName(name_, number);
    Result<void> named = Link(HostName(name));
    if (named) {
      path_ = programFolder_ + name;
      return;
    }
    if (named.Error().number != EEXIST || number == kLastNumberedName) throw IoError(path_, named.Error());
  }
}

Result<void> LinuxNewFile::Replace(const std::string& hostName) {
  if (hiddenName_.empty()) {
    // Held, so that another copy of the program starting now leaves the hidden name alone.
    flock(descriptor_, LOCK_EX);
    std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
    std::string linked = UnfinishedFileName();
    if (linkat(AT_FDCWD, self.c_str(), folder_, linked.c_str(), AT_SYMLINK_FOLLOW) != 0) return SystemError{errno};
    hiddenName_ = linked;
  }
  if (renameat(folder_, hiddenName_.c_str(), folder_, hostName.c_str()) != 0) return SystemError{errno};
  return {};
}

Result<void> LinuxNewFile::Link(const std::string& hostName) {
  if (!hiddenName_.empty()) return RenameWithoutReplacing(folder_, hiddenName_.c_str(), folder_, hostName.c_str());
  std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
  if (linkat(AT_FDCWD, self.c_str(), folder_, hostName.c_str(), AT_SYMLINK_FOLLOW) != 0) return SystemError{errno};
  return {};
}

std::string NumberedName(std::string_view name, int number) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  std::string numbered(name.substr(0, dot));
  numbered += " (" + std::to_string(number) + ")";
  numbered += name.substr(dot);
  return numbered;
}

bool IsUnfinishedFileName(std::string_view name) {
  if (!name.starts_with(kUnfinishedPrefix)) return false;
  name.remove_prefix(kUnfinishedPrefix.size());
  std::size_t dash = name.find('-');
  return dash != std::string_view::npos && IsNumber(name.substr(0, dash)) && IsNumber(name.substr(dash + 1));
}

void RemoveUnfinishedFiles(const std::string& hostFolder) {
  DIR* listing = opendir(hostFolder.c_str());
  if (!listing) return;
  int folder = dirfd(listing);
  while (const struct dirent* entry = readdir(listing)) {
    struct stat status {};
    if (!IsUnfinishedFileName(entry->d_name) || fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
      continue;
    int descriptor = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) unlinkat(folder, entry->d_name, 0);
    close(descriptor);
  }
  closedir(listing);
}

}  // namespace driftmark
