#include "platform/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace driftmark {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;
// The bytes read between two hints that the cache may let them go: large enough to cost
// nothing, small enough that a disk's worth never crowds the cache.
constexpr off_t kDropEvery = off_t{16} << 20;

// O_NOATIME is the owner's (or root's) to ask; anyone else reads as the system allows.
// O_NONBLOCK: an entry swapped for a FIFO since it was listed never holds the read.
int OpenToRead(int folderDescriptor, const char* name) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int descriptor = openat(folderDescriptor, name, kFlags | O_NOATIME);
  if (descriptor < 0 && errno == EPERM) descriptor = openat(folderDescriptor, name, kFlags);
  return descriptor;
}

bool SameState(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
         before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

struct Descriptor {
  int number;
  ~Descriptor() { close(number); }
};

}  // namespace

Result<ContentsRead> ReadFileContents(int folderDescriptor, const char* name,
                                      const std::function<void(std::string_view)>& consume) {
  Descriptor file{OpenToRead(folderDescriptor, name)};
  if (file.number < 0) return errno == ELOOP ? Result<ContentsRead>(ContentsRead::kNotRegular) : SystemError{errno};
  struct stat before{};
  if (fstat(file.number, &before) != 0) return SystemError{errno};
  if (!S_ISREG(before.st_mode)) return ContentsRead::kNotRegular;
  posix_fadvise(file.number, 0, 0, POSIX_FADV_SEQUENTIAL);
  thread_local std::unique_ptr<char[]> buffer(new char[kReadSize]);
  off_t offset = 0, dropped = 0;
  for (;;) {
    ssize_t length = read(file.number, buffer.get(), kReadSize);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) return SystemError{errno};
    if (length == 0) break;
    consume(std::string_view(buffer.get(), static_cast<std::size_t>(length)));
    offset += length;
    if (offset - dropped >= kDropEvery) {
      posix_fadvise(file.number, dropped, offset - dropped, POSIX_FADV_DONTNEED);
      dropped = offset;
    }
  }
  posix_fadvise(file.number, dropped, 0, POSIX_FADV_DONTNEED);
  struct stat after{};
  if (fstat(file.number, &after) != 0) return SystemError{errno};
  return offset == before.st_size && SameState(before, after) ? ContentsRead::kWhole : ContentsRead::kChanged;
}

}  // namespace driftmark
