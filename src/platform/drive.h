#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driftmark {

enum class DriveKind { kRemovable = 2, kFixed = 3, kRemote = 4, kCdRom = 5 };

struct Drive {
  char letter = 'C';
  DriveKind kind = DriveKind::kFixed;
  std::string mountPoint;  // host path, no trailing slash but for "/"
  std::string fileSystem;  // such as ext4; shown to the user beside the letter
  // Which file system it is, as the mount table and the device tell: the check before a scan
  // and the table of letters compare these. Empty where a test's drive has no mount, and
  // left out where a drive is listed by its first four.
  std::string device{};          // "major:minor"
  std::string fileSystemRoot{};  // the folder of the file system shown at the mount point
  std::string source{};          // what was mounted: /dev/sdb1, server:/export
  std::string uuid{};            // empty where the system tells none

  std::string Root() const { return std::string(1, letter) + ":\\"; }
};

// How a listed drive stands now.
enum class DriveState {
  kAsListed,
  kUnmounted,  // no file system of its is mounted at its mount point any more
  kReplaced,   // another file system is mounted there now
};

struct DiskSpace {
  std::uint64_t free = 0;  // every free byte, those reserved for root included
  std::uint64_t total = 0;
  std::uint64_t freeToCaller = 0;  // what an unprivileged user may still write
  // As df counts it: blocks reserved for root are free, not used, though a user cannot write them.
  std::uint64_t Used() const { return total - free; }
};

}  // namespace driftmark
