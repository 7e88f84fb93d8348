/*
 * Keeps calling the kernel until the whole job is done: writes repeat until no bytes are left, and
 * a rename that must not replace falls back to a hard link and an unlink.
 */
#include "platform/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/io_error.h"

namespace driftmark {

void WriteAll(int descriptor, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno and would loop forever, so it is reported as a full disk.
    if (written <= 0) throw IoError(path, written < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

Result<void> RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
  if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return SystemError{errno};
  if (linkat(fromFolder, from, toFolder, to, 0) != 0) return SystemError{errno};
  if (unlinkat(fromFolder, from, 0) != 0) return SystemError{errno};
  return {};
}

std::string ReadWholeFile(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace driftmark
