#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/mount_info.h"

namespace driftmark::testing {

// Probes that know only what a test tells them: every mount point is a folder unless listed
// as a file, only the listed block devices are removable, and only the listed sources have
// UUIDs.
struct FakeProbes {
  std::set<std::string> notFolders{};
  std::set<std::string> removableDevices{};
  std::map<std::string, std::string> uuids{};  // by source

  DriveProbes Probes() const;
};

// One line of /proc/self/mountinfo, mounted on the mount of id parent (the root's by default).
std::string MountLine(int id, const std::string& device, const std::string& root, const std::string& mountPoint,
                      const std::string& fileSystem, const std::string& source, int parent = 1);

// Each drive's root and mount point, one a line: "C:\ /".
std::string Letters(const std::vector<Drive>& drives);

}  // namespace driftmark::testing
