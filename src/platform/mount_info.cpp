#include "platform/mount_info.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace driftmark {
namespace {

struct Mount {
  std::string device;      // major:minor
  std::string mountPoint;  // unescaped
  std::string fileSystem;
  std::string source;
};

const std::set<std::string> kPseudoFileSystems = {
    "proc",   "sysfs",  "devtmpfs",  "devpts",  "cgroup",  "cgroup2", "tmpfs",       "securityfs", "debugfs",
    "tracefs", "mqueue", "hugetlbfs", "fusectl", "configfs", "binfmt_misc", "autofs", "squashfs"};
const std::set<std::string> kNetworkFileSystems = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string Unescape(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::vector<Mount> ParseMounts(const std::string& mountInfo) {
  std::vector<Mount> mounts;
  std::istringstream lines(mountInfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    auto separator = std::find(words.begin(), words.end(), "-");
    if (words.size() < 5 || separator == words.end() || words.end() - separator < 3) continue;
    mounts.push_back({words[2], Unescape(words[4]), *(separator + 1), *(separator + 2)});
  }
  return mounts;
}

bool HoldsUserFiles(const Mount& mount) {
  if (kPseudoFileSystems.count(mount.fileSystem)) return false;
  return mount.source.rfind("/dev/", 0) == 0 || kNetworkFileSystems.count(mount.fileSystem) > 0;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path.rfind(folder + "/", 0) == 0;
}

DriveKind KindOf(const Mount& mount, const DriveProbes& probes) {
  if (mount.fileSystem == "iso9660" || mount.fileSystem == "udf") return DriveKind::kCdRom;
  if (kNetworkFileSystems.count(mount.fileSystem)) return DriveKind::kRemote;
  if (IsUnder(mount.mountPoint, "/media") || IsUnder(mount.mountPoint, "/run/media") ||
      probes.isRemovableDevice(mount.device))
    return DriveKind::kRemovable;
  return DriveKind::kFixed;
}

}  // namespace

std::vector<Drive> DrivesFromMountInfo(const std::string& mountInfo, const DriveProbes& probes) {
  std::vector<Mount> mounts = ParseMounts(mountInfo);
  // The last mount at "/" is the one in force.
  auto root = std::find_if(mounts.rbegin(), mounts.rend(), [](const Mount& m) { return m.mountPoint == "/"; });
  std::vector<Drive> drives;
  std::set<std::string> devicesListed;
  if (root != mounts.rend()) {
    drives.push_back({'C', KindOf(*root, probes), "/", root->fileSystem});
    devicesListed.insert(root->device);
  }
  std::vector<Mount> others;
  for (const Mount& mount : mounts)
    if (mount.mountPoint != "/" && HoldsUserFiles(mount)) others.push_back(mount);
  std::stable_sort(others.begin(), others.end(),
                   [](const Mount& a, const Mount& b) { return a.mountPoint < b.mountPoint; });
  char letter = 'D';
  for (const Mount& mount : others) {
    if (letter > 'Z') break;
    if (devicesListed.count(mount.device) || !probes.isFolder(mount.mountPoint)) continue;
    devicesListed.insert(mount.device);
    drives.push_back({letter++, KindOf(mount, probes), mount.mountPoint, mount.fileSystem});
  }
  return drives;
}

}  // namespace driftmark
