/*
 * Prints the table of drives: each one the platform reports is asked for its space, and its fields
 * go out as one tab-separated line.
 */
#include "cli/drive_list.h"

#include <optional>
#include <string>

#include "cli/escaped_text.h"

namespace driftmark {
namespace {

std::string KindName(DriveKind kind) {
  switch (kind) {
    case DriveKind::kRemovable:
      return "removable";
    case DriveKind::kRemote:
      return "remote";
    case DriveKind::kCdRom:
      return "cd-rom";
    case DriveKind::kFixed:
      break;
  }
  // Reached through the break of kFixed, and also by a value that no case names.
  return "fixed";
}

// As /proc/mounts writes them, so that a mount point stays in its field and on its line.
std::string MountPointText(const std::string& mountPoint) {
  // The backslash is escaped too, or a mount point holding the four characters \011 would read the
  // same as one holding a tab.
  return EscapedText(mountPoint, {{'\t', "\\011"}, {'\n', "\\012"}, {'\\', "\\134"}});
}

}  // namespace

void ListDrives(Platform& platform, std::ostream& out) {
  for (const Drive& drive : platform.Drives()) {
    Result<DiskSpace> space = platform.DiskFreeSpace(drive.Root());
    out << drive.letter << ":\t" << MountPointText(drive.mountPoint) << '\t' << drive.fileSystem << '\t'
        << KindName(drive.kind) << '\t' << (space ? std::to_string(space->Used()) : "-") << '\t'
        << (space ? std::to_string(space->freeToCaller) : "-") << '\n';
  }
  out.flush();
}

}  // namespace driftmark
