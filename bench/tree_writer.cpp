/*
 * Puts a planned tree on disk and removes one again, through POSIX calls. Folders are made first,
 * in plan order, then the files, each relative to a descriptor of its folder. Failures end in one
 * function that turns errno into an exception, so errno must still hold the failed call's reason
 * when it is called.
 */
#include "tree_writer.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace driftmark::bench {

void ThrowSystemError(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

namespace {

// FTW_DP marks a folder whose contents were already visited, so it is empty by the time rmdir gets
// it.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  return type == FTW_DP ? rmdir(path) : unlink(path);
}

}  // namespace

void RemoveTree(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return;
  // FTW_DEPTH visits contents before their folder; FTW_PHYS keeps symbolic links from being
  // followed, so a link is removed and its target left alone.
  if (nftw(path.c_str(), RemoveEntry, 64, FTW_DEPTH | FTW_PHYS) != 0) ThrowSystemError(path);
}

void WriteSparseFile(int folderDescriptor, const std::string& name, std::uint64_t size, std::int64_t lastWriteMs,
                     const std::string& pathForErrors) {
  int descriptor = openat(folderDescriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) ThrowSystemError(pathForErrors);
  struct timespec times[2] = {{lastWriteMs / 1000, (lastWriteMs % 1000) * 1000000},
                              {lastWriteMs / 1000, (lastWriteMs % 1000) * 1000000}};
  // The times are set last because growing the file updates its last-write time.
  bool written = (size == 0 || ftruncate(descriptor, static_cast<off_t>(size)) == 0) && futimens(descriptor, times) == 0;
  // close may overwrite errno, which the exception text needs.
  int savedErrno = errno;
  close(descriptor);
  errno = savedErrno;
  if (!written) ThrowSystemError(pathForErrors);
}

void WriteTree(const TreePlan& plan, const std::string& root) {
  if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) ThrowSystemError(root);
  for (const PlannedFolder& folder : plan.folders) {
    if (folder.relativePath.empty()) continue;
    std::string path = root + "/" + folder.relativePath;
    // Parents precede their subfolders in the plan, so one mkdir for each is enough. Unlike the
    // root, a folder that already exists is an error.
    if (mkdir(path.c_str(), 0755) != 0) ThrowSystemError(path);
  }
  // Files come folder by folder, so one descriptor serves each folder's files.
  int descriptor = -1;
  std::uint32_t openFolder = 0;
  std::string folderPath;
  for (const PlannedFile& file : plan.files) {
    if (descriptor < 0 || file.folder != openFolder) {
      if (descriptor >= 0) close(descriptor);
      folderPath = root + "/" + plan.folders[file.folder].relativePath;
      descriptor = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (descriptor < 0) ThrowSystemError(folderPath);
      openFolder = file.folder;
    }
    WriteSparseFile(descriptor, file.name, file.size, file.lastWriteMs, folderPath + "/" + file.name);
  }
  if (descriptor >= 0) close(descriptor);
}

}  // namespace driftmark::bench
