#pragma once

#include <string>
#include <vector>

#include "platform/linux_platform.h"

namespace driftmark::bench {

// The machine's platform with two drives of its own: B: is the generated tree, W: a folder
// beside it for Snapshots and Reports, so that the scans of B: never see their own files.
class BenchPlatform : public LinuxPlatform {
 public:
  static constexpr char kTreeLetter = 'B';
  static constexpr char kWorkLetter = 'W';

  BenchPlatform(const std::string& treeFolder, const std::string& workFolder);

  std::vector<Drive> Drives() override { return drives_; }
  // B: and W: are folders the benchmark made, no mount points: they stay as listed, where the
  // check before a scan would find no file system of theirs mounted there.
  DriveState StateOf(const Drive&) override { return DriveState::kAsListed; }
  std::string WorkingFolder() override { return std::string(1, kWorkLetter) + ":\\"; }

  static std::string TreeRoot() { return std::string(1, kTreeLetter) + ":\\"; }

 private:
  std::vector<Drive> drives_;
};

}  // namespace driftmark::bench
