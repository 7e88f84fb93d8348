#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drive.h"

namespace driftmark {

struct DriveProbes {
  std::function<bool(const std::string& mountPoint)> isFolder;
  // Whether the block device "major:minor" reports itself removable.
  std::function<bool(const std::string& device)> isRemovableDevice;
  // The UUID of the file system on a mount's source, or empty where none is known.
  std::function<std::string(const std::string& source)> uuidOf;
};

// The file systems that hold user files among the mounts that the text of
// /proc/self/mountinfo lists, without letters: the root file system first, then the others in
// the byte order of their mount points. A mount hidden by a later one at its place or above it
// is none of them, and a file system's folder is listed once.
std::vector<Drive> MountedDrives(const std::string& mountInfo, const DriveProbes& probes);

// Whether the file system mounted at a listed drive's mount point, by the mount table's text
// now, is still the one listed: the same device, folder of it, source and type, and UUID.
DriveState StateOf(const Drive& listed, const std::string& mountInfo, const DriveProbes& probes);

// The device ("major:minor") of the mount of that number in the mount table's text; empty
// where it lists none such.
std::string DeviceOfMount(const std::string& mountInfo, std::uint64_t mountId);

// Whether the mount of that number shows, at its mount point, the very folder of its parent's
// file system that it covers: a folder bound onto itself, as systemd binds a unit's writable
// and read-only paths. What it shows is the drive's own files at their own place.
bool ShowsWhatItCovers(const std::string& mountInfo, std::uint64_t mountId);

}  // namespace driftmark
