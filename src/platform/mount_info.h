#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/drive.h"

namespace driftmark {

struct DriveProbes {
  std::function<bool(const std::string& mountPoint)> isFolder;
  // Whether the block device "major:minor" reports itself removable.
  std::function<bool(const std::string& device)> isRemovableDevice;
};

// The drives that the text of /proc/self/mountinfo describes: the root file system is C:,
// every other file system that holds user files takes D:, E:, ... in the byte order of
// the mount points, once each, up to Z:.
std::vector<Drive> DrivesFromMountInfo(const std::string& mountInfo, const DriveProbes& probes);

}  // namespace driftmark
