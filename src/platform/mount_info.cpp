#include "platform/mount_info.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace driftmark {
namespace {

struct Mount {
  std::string device;      // major:minor
  std::string root;        // the folder of the file system that shows at the mount point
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
    mounts.push_back({words[2], Unescape(words[3]), Unescape(words[4]), *(separator + 1), *(separator + 2)});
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

// Whether mount a shows all that mount b shows: the same file system, and b's folder of it
// inside a's. Btrfs subvolumes share a device but show folders side by side, so each is a drive.
bool Covers(const Mount& a, const Mount& b) {
  return a.device == b.device && (a.root == "/" || a.root == b.root || IsUnder(b.root, a.root));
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
  if (root != mounts.rend()) drives.push_back({'C', KindOf(*root, probes), "/", root->fileSystem});
  std::vector<const Mount*> others;
  for (const Mount& mount : mounts)
    if (mount.mountPoint != "/" && HoldsUserFiles(mount) && probes.isFolder(mount.mountPoint)) others.push_back(&mount);
  std::stable_sort(others.begin(), others.end(),
                   [](const Mount* a, const Mount* b) { return a->mountPoint < b->mountPoint; });
  // A file system's folder is listed once, at the first mount point that shows it; a mount
  // that shows only part of what another shows is not listed at all.
  auto isShownElsewhere = [&](std::size_t index) {
    const Mount& mount = *others[index];
    if (root != mounts.rend() && Covers(*root, mount)) return true;
    for (std::size_t i = 0; i < others.size(); ++i)
      if (i != index && Covers(*others[i], mount) && (i < index || !Covers(mount, *others[i]))) return true;
    return false;
  };
  char letter = 'D';
  for (std::size_t i = 0; i < others.size() && letter <= 'Z'; ++i)
    if (!isShownElsewhere(i)) drives.push_back({letter++, KindOf(*others[i], probes), others[i]->mountPoint,
                                                others[i]->fileSystem});
  return drives;
}

}  // namespace driftmark
