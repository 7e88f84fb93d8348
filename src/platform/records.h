#pragma once

#include <cstdint>
#include <string>

namespace driftmark {

// Milliseconds since 1970-01-01 00:00 UTC; the finest unit that stored lines show.
using FileTime = std::int64_t;

// Attribute bits of a directory-search record, with the values that snapshots store.
enum Attribute : std::uint32_t {
  kReadOnly = 1,
  kHidden = 2,
  kSystem = 4,
  kDirectory = 16,
  kArchive = 32,
  kTemporary = 256,
  kCompressed = 2048,
  kOffline = 4096,
};

// What a look-up tells of an entry beyond the seed's fields, for a deep snapshot. The numbers
// come with the look-up at no cost; the link target is read only where it is asked for.
struct DeepFields {
  std::int64_t changeSeconds = 0;  // the inode's change time, since 1970-01-01 00:00 UTC
  std::uint32_t changeNanoseconds = 0;
  std::uint32_t mode = 0;  // file type and permission bits, setuid, setgid and sticky included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t inode = 0;
  std::uint32_t links = 0;
  std::string linkTarget;  // a symbolic link's, once read; empty otherwise
  // A regular file's bytes, where asked: a digest's text ("sha256:<hex>"), or the digest's
  // name, ":!" and why they could not be read ("sha256:!it changed while it was read"); empty
  // where not asked.
  std::string contents;

  bool IsLink() const { return (mode & 0170000) == 0120000; }
  bool IsRegular() const { return (mode & 0170000) == 0100000; }
  bool IsFolder() const { return (mode & 0170000) == 0040000; }
  bool operator==(const DeepFields&) const = default;
};

// What a folder listing or a single look-up tells of one entry.
struct DirectoryRecord {
  std::uint32_t attributes = 0;
  FileTime creationTime = 0;
  FileTime lastAccessTime = 0;
  FileTime lastWriteTime = 0;
  std::uint32_t sizeHigh = 0;
  std::uint32_t sizeLow = 0;
  // What the entry takes on its disk: less than its size for a sparse or compressed file.
  std::uint64_t allocatedBytes = 0;
  std::string name;  // as stored on disk, in the program's form
  bool mountRoot = false;  // the root of another mounted file system: never walked into
  DeepFields deep;

  std::uint64_t Size() const { return (std::uint64_t{sizeHigh} << 32) | sizeLow; }
  bool IsDirectory() const { return (attributes & kDirectory) != 0; }
};

struct LocalTime {
  int year = 0;
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

}  // namespace driftmark
