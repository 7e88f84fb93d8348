#include "platform/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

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

}  // namespace

void ReplaceFileWhole(const std::string& hostPath, std::string_view bytes) {
  std::filesystem::path target(hostPath);
  std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) throw IoError(hostPath, errno);
  try {
    WriteAll(descriptor, bytes, hostPath);
    if (fsync(descriptor) != 0) throw IoError(hostPath, errno);
    int closed = close(descriptor);
    descriptor = -1;
    if (closed != 0) throw IoError(hostPath, errno);
    if (rename(temporary.c_str(), hostPath.c_str()) != 0) throw IoError(hostPath, errno);
  } catch (...) {
    if (descriptor >= 0) close(descriptor);
    unlink(temporary.c_str());
    throw;
  }
  FlushFolder(folder);
}

}  // namespace driftmark
