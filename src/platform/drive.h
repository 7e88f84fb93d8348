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

  std::string Root() const { return std::string(1, letter) + ":\\"; }
};

struct DiskSpace {
  std::uint64_t freeToCaller = 0;
  std::uint64_t total = 0;
  std::uint64_t Used() const { return total - freeToCaller; }
};

}  // namespace driftmark
