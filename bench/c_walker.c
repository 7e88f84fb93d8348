/* The least a walk of a tree can do on Linux, as a peer for the scans: one thread, each
 * folder opened relative to its parent (openat), listed with getdents64, each entry looked
 * up relative to the folder (statx), a line per entry (path, size, mode, last write) out
 * through a large buffer, nothing sorted.
 *   driftmark_c_walker FOLDER > OUTPUT
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kListingBytes = 64 * 1024, kOutputBytes = 1 << 20, kPathBytes = 4096 };

struct linux_dirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static char output[kOutputBytes];
static size_t outputUsed;
static long unreadFolders;

static void Flush(void) {
  for (size_t done = 0; done < outputUsed;) {
    ssize_t written = write(STDOUT_FILENO, output + done, outputUsed - done);
    if (written <= 0) {
      perror("driftmark_c_walker: write");
      exit(1);
    }
    done += (size_t)written;
  }
  outputUsed = 0;
}

static void Line(const char* path, size_t pathLength, const struct statx* record) {
  if (outputUsed + pathLength + 96 > sizeof output) Flush();
  memcpy(output + outputUsed, path, pathLength);
  outputUsed += pathLength;
  outputUsed += (size_t)snprintf(output + outputUsed, sizeof output - outputUsed, "\n%llu %o %lld.%09u\n",
                                 (unsigned long long)record->stx_size, (unsigned)record->stx_mode,
                                 (long long)record->stx_mtime.tv_sec, (unsigned)record->stx_mtime.tv_nsec);
}

/* path holds the folder's path, pathLength bytes; each entry's name is appended in place. */
static void Walk(int folder, char* path, size_t pathLength) {
  char* listing = malloc(kListingBytes);
  if (!listing) {
    perror("driftmark_c_walker");
    exit(1);
  }
  for (;;) {
    long got = syscall(SYS_getdents64, folder, listing, kListingBytes);
    if (got < 0) ++unreadFolders;
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      struct linux_dirent64* entry = (struct linux_dirent64*)(listing + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      size_t nameLength = strlen(name);
      if (pathLength + 1 + nameLength >= kPathBytes) continue;
      struct statx record;
      if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &record) != 0) continue;
      path[pathLength] = '/';
      memcpy(path + pathLength + 1, name, nameLength + 1);
      Line(path, pathLength + 1 + nameLength, &record);
      if (!S_ISDIR(record.stx_mode)) continue;
      int subfolder = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (subfolder < 0) {
        ++unreadFolders;
        continue;
      }
      Walk(subfolder, path, pathLength + 1 + nameLength);
      close(subfolder);
    }
  }
  free(listing);
}

int main(int argc, char** argv) {
  if (argc != 2 || strlen(argv[1]) >= kPathBytes) {
    fprintf(stderr, "usage: driftmark_c_walker FOLDER\n");
    return 2;
  }
  static char path[kPathBytes];
  size_t pathLength = strlen(argv[1]);
  memcpy(path, argv[1], pathLength + 1);
  int root = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    perror(path);
    return 1;
  }
  Walk(root, path, pathLength);
  close(root);
  Flush();
  if (unreadFolders > 0) fprintf(stderr, "driftmark_c_walker: %ld folders not read whole\n", unreadFolders);
  return 0;
}
