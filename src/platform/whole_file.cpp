#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/file_calls.h"
#include "platform/io_error.h"

namespace driftmark {
namespace {

// The rename is on disk only once the folder that holds the name is flushed too.
void FlushFolder(const std::filesystem::path& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

// Closes a descriptor when its reader is done with it, however that ends.
class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Number() const { return number_; }

 private:
  int number_;
};

// The file that a path names: where it is a link (one a user made, to keep the file elsewhere),
// the file the link leads to, so that the link stays one. A link that leads to no file is
// refused: writing in its place would drop it.
std::filesystem::path ThroughLinks(const std::string& hostPath) {
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(hostPath, error))) return hostPath;
  std::filesystem::path target = std::filesystem::canonical(hostPath, error);
  if (error)
    throw IoError(hostPath, "a link that leads to no file (" + error.message() + "): mend or remove the link");
  return target;
}

}  // namespace

std::optional<std::string> ReadFileWhole(const std::string& hostPath, std::size_t maxBytes) {
  Descriptor file(open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Number() < 0 && errno == ENOENT) return std::nullopt;
  if (file.Number() < 0) throw IoError(hostPath, errno);
  struct stat status {};
  if (fstat(file.Number(), &status) != 0) throw IoError(hostPath, errno);
  if (S_ISDIR(status.st_mode)) throw IoError(hostPath, EISDIR);
  if (!S_ISREG(status.st_mode)) throw IoError(hostPath, "not a regular file");
  std::string bytes(maxBytes + 1, '\0');
  std::size_t length = 0;
  while (length < bytes.size()) {
    ssize_t got = read(file.Number(), bytes.data() + length, bytes.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw IoError(hostPath, errno);
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  if (length > maxBytes) throw IoError(hostPath, "larger than such a file ever is");
  bytes.resize(length);
  return bytes;
}

namespace {

// A file of the folder under a hidden temporary name, holding bytes on disk and closed; the
// name is given to done, and the file goes whatever done throws.
void WriteHiddenThen(const std::string& hostPath, const std::filesystem::path& folder, const std::string& name,
                     std::string_view bytes, unsigned mode, const std::function<void(const std::string&)>& done) {
  std::string temporary = (folder / std::string(".").append(name).append(".XXXXXX")).string();
  int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) throw IoError(hostPath, errno);
  try {
    if (fchmod(descriptor, mode) != 0) throw IoError(hostPath, errno);
    WriteAll(descriptor, bytes, hostPath);
    if (fsync(descriptor) != 0) throw IoError(hostPath, errno);
    int closed = close(descriptor);
    descriptor = -1;
    if (closed != 0) throw IoError(hostPath, errno);
    done(temporary);
  } catch (...) {
    if (descriptor >= 0) close(descriptor);
    unlink(temporary.c_str());
    throw;
  }
  FlushFolder(folder);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : ".";
}

}  // namespace

void ReplaceFileWhole(const std::string& hostPath, std::string_view bytes) {
  std::filesystem::path target = ThroughLinks(hostPath);
  WriteHiddenThen(hostPath, FolderOf(target), target.filename().string(), bytes, 0600,
                  [&](const std::string& temporary) {
                    if (rename(temporary.c_str(), target.c_str()) != 0) throw IoError(hostPath, errno);
                  });
}

void CreateFileWhole(const std::string& hostPath, std::string_view bytes, unsigned mode) {
  std::filesystem::path path(hostPath);
  WriteHiddenThen(hostPath, FolderOf(path), path.filename().string(), bytes, mode, [&](const std::string& temporary) {
    if (link(temporary.c_str(), hostPath.c_str()) != 0) throw IoError(hostPath, errno);
    unlink(temporary.c_str());
  });
}

}  // namespace driftmark
