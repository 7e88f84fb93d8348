#include "cli/drive_list.h"

#include <optional>
#include <string>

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
  return "fixed";
}

std::string Escaped(const std::string& mountPoint) {
  std::string escaped;
  for (char c : mountPoint) {
    if (c == '\t') escaped += "\\011";
    else if (c == '\n') escaped += "\\012";
    else if (c == '\\') escaped += "\\134";
    else escaped += c;
  }
  return escaped;
}

}  // namespace

void ListDrives(Platform& platform, std::ostream& out) {
  for (const Drive& drive : platform.Drives()) {
    std::optional<DiskSpace> space = platform.DiskFreeSpace(drive.Root());
    out << drive.letter << ":\t" << Escaped(drive.mountPoint) << '\t' << drive.fileSystem << '\t' << KindName(drive.kind)
        << '\t' << (space ? std::to_string(space->Used()) : "-") << '\t'
        << (space ? std::to_string(space->freeToCaller) : "-") << '\n';
  }
  out.flush();
}

}  // namespace driftmark
