/*
 * Empties the kernel's caches through its drop_caches file after a sync, and can tell beforehand
 * whether that file may be written.
 */
#include "page_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tree_writer.h"

namespace driftmark::bench {
namespace {

constexpr const char* kDropCaches = "/proc/sys/vm/drop_caches";

}  // namespace

void WriteOutPendingWrites() { sync(); }

std::string WhyPageCacheCannotBeDropped() {
  if (geteuid() != 0) return "it needs root";
  // Opening for writing tests the permission without dropping anything, since nothing is written.
  int descriptor = open(kDropCaches, O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return std::string(kDropCaches) + ": " + std::strerror(errno);
  close(descriptor);
  return "";
}

void DropPageCache() {
  // Only clean pages are dropped: what waits to be written would stay cached.
  WriteOutPendingWrites();
  int descriptor = open(kDropCaches, O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) ThrowSystemError(kDropCaches);
  bool dropped = write(descriptor, "3", 1) == 1;
  // close may change errno, so the write's own error is put back before it is raised.
  int savedErrno = errno;
  close(descriptor);
  errno = savedErrno;
  if (!dropped) ThrowSystemError(kDropCaches);
}

}  // namespace driftmark::bench
