#include "platform/mount_info.h"

#include <libmount/libmount.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace driftmark {
namespace {

struct Mount {
  int id = 0;
  int parentId = 0;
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

std::string TextOf(const char* field) { return field ? field : ""; }

// libmount reads the fields and undoes their escapes (a blank in a mount point is \040); a
// line that it cannot read is passed over.
std::vector<Mount> ParseMounts(const std::string& mountInfo) {
  std::vector<Mount> mounts;
  if (mountInfo.empty()) return mounts;
  std::string text = mountInfo;
  std::unique_ptr<FILE, int (*)(FILE*)> stream(fmemopen(text.data(), text.size(), "r"), fclose);
  std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(mnt_new_table(), mnt_unref_table);
  std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> iterator(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);
  if (!stream || !table || !iterator) return mounts;
  mnt_table_set_parser_errcb(table.get(), [](libmnt_table*, const char*, int) { return 1; });
  mnt_table_parse_stream(table.get(), stream.get(), "/proc/self/mountinfo");
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table.get(), iterator.get(), &fs) == 0) {
    dev_t device = mnt_fs_get_devno(fs);
    mounts.push_back({mnt_fs_get_id(fs), mnt_fs_get_parent_id(fs),
                      std::to_string(major(device)) + ":" + std::to_string(minor(device)), TextOf(mnt_fs_get_root(fs)),
                      TextOf(mnt_fs_get_target(fs)), TextOf(mnt_fs_get_fstype(fs)), TextOf(mnt_fs_get_source(fs))});
  }
  return mounts;
}

// The mounts that can be reached at their mount points: not one that another was mounted on
// top of (at the same place), nor one below such a mount.
std::vector<Mount> InForce(const std::vector<Mount>& mounts) {
  std::map<int, const Mount*> byId;
  std::set<int> covered;
  for (const Mount& mount : mounts) byId[mount.id] = &mount;
  for (const Mount& mount : mounts) {
    auto parent = byId.find(mount.parentId);
    if (parent != byId.end() && parent->second != &mount && parent->second->mountPoint == mount.mountPoint)
      covered.insert(mount.parentId);
  }
  // Up through the parents: a mount is reached through each one, which must not be covered
  // but by the mount on top of it on the way.
  auto reachable = [&](const Mount& mount) {
    std::set<int> seen;  // the root mount is its own parent
    bool coveredOnTheWay = false;
    for (const Mount* step = &mount; step && seen.insert(step->id).second;) {
      if (!coveredOnTheWay && covered.count(step->id)) return false;
      auto parent = byId.find(step->parentId);
      const Mount* next = parent == byId.end() ? nullptr : parent->second;
      coveredOnTheWay = next && next->mountPoint == step->mountPoint;
      step = next;
    }
    return true;
  };
  std::vector<Mount> inForce;
  std::copy_if(mounts.begin(), mounts.end(), std::back_inserter(inForce), reachable);
  return inForce;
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

Drive DriveOf(const Mount& mount, const DriveProbes& probes) {
  Drive drive;
  drive.letter = 0;
  drive.kind = KindOf(mount, probes);
  drive.mountPoint = mount.mountPoint;
  drive.fileSystem = mount.fileSystem;
  drive.device = mount.device;
  drive.fileSystemRoot = mount.root;
  drive.source = mount.source;
  drive.uuid = probes.uuidOf(mount.source);
  return drive;
}

// The mount in force at a place: the last one listed there.
const Mount* MountAt(const std::vector<Mount>& mounts, const std::string& mountPoint) {
  auto found = std::find_if(mounts.rbegin(), mounts.rend(), [&](const Mount& m) { return m.mountPoint == mountPoint; });
  return found == mounts.rend() ? nullptr : &*found;
}

}  // namespace

std::vector<Drive> MountedDrives(const std::string& mountInfo, const DriveProbes& probes) {
  std::vector<Mount> mounts = InForce(ParseMounts(mountInfo));
  const Mount* root = MountAt(mounts, "/");
  std::vector<Drive> drives;
  if (root) drives.push_back(DriveOf(*root, probes));
  std::vector<const Mount*> others;
  for (const Mount& mount : mounts)
    if (mount.mountPoint != "/" && HoldsUserFiles(mount) && probes.isFolder(mount.mountPoint)) others.push_back(&mount);
  std::stable_sort(others.begin(), others.end(),
                   [](const Mount* a, const Mount* b) { return a->mountPoint < b->mountPoint; });
  // A file system's folder is listed once, at the first mount point that shows it; a mount
  // that shows only part of what another shows is not listed at all.
  auto isShownElsewhere = [&](std::size_t index) {
    const Mount& mount = *others[index];
    if (root && Covers(*root, mount)) return true;
    for (std::size_t i = 0; i < others.size(); ++i)
      if (i != index && Covers(*others[i], mount) && (i < index || !Covers(mount, *others[i]))) return true;
    return false;
  };
  for (std::size_t i = 0; i < others.size(); ++i)
    if (!isShownElsewhere(i)) drives.push_back(DriveOf(*others[i], probes));
  return drives;
}

DriveState StateOf(const Drive& listed, const std::string& mountInfo, const DriveProbes& probes) {
  std::vector<Mount> mounts = InForce(ParseMounts(mountInfo));
  const Mount* mount = MountAt(mounts, listed.mountPoint);
  if (!mount) return DriveState::kUnmounted;
  bool same = mount->device == listed.device && mount->root == listed.fileSystemRoot &&
              mount->source == listed.source && mount->fileSystem == listed.fileSystem &&
              probes.uuidOf(mount->source) == listed.uuid;
  return same ? DriveState::kAsListed : DriveState::kReplaced;
}

std::string DeviceOfMount(const std::string& mountInfo, std::uint64_t mountId) {
  for (const Mount& mount : ParseMounts(mountInfo))
    if (static_cast<std::uint64_t>(mount.id) == mountId) return mount.device;
  return "";
}

bool ShowsWhatItCovers(const std::string& mountInfo, std::uint64_t mountId) {
  std::vector<Mount> mounts = ParseMounts(mountInfo);
  auto byId = [&](std::uint64_t id) -> const Mount* {
    auto found = std::find_if(mounts.begin(), mounts.end(),
                              [&](const Mount& m) { return static_cast<std::uint64_t>(m.id) == id; });
    return found == mounts.end() ? nullptr : &*found;
  };
  const Mount* mount = byId(mountId);
  const Mount* parent = mount ? byId(static_cast<std::uint64_t>(mount->parentId)) : nullptr;
  if (!parent || parent == mount || parent->device != mount->device) return false;
  // The mount point's path inside the parent's mount: empty where both are at one place.
  std::string below;
  if (mount->mountPoint != parent->mountPoint) {
    std::string parentPoint = parent->mountPoint == "/" ? "" : parent->mountPoint;
    if (!IsUnder(mount->mountPoint, parentPoint)) return false;
    below = mount->mountPoint.substr(parentPoint.size());
  }
  std::string covered = (parent->root == "/" ? "" : parent->root) + below;
  return mount->root == (covered.empty() ? "/" : covered);
}

}  // namespace driftmark
