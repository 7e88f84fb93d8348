#include "support/placed_machine.h"

#include <sstream>

#include "platform/mount_words.h"

namespace driftmark::testing {
namespace {

// The mount point of a line of /proc/self/mountinfo: its fifth field, unescaped.
std::string MountPointOf(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5; ++i) fields >> field;
  return MountWordUnescaped(field);
}

// Whether one of the two folders holds the other, or they are one.
bool OnOnePath(const std::string& mountPoint, const std::string& folder) {
  auto holds = [](const std::string& outer, const std::string& inner) {
    return inner == outer || outer == "/" || inner.starts_with(outer + "/");
  };
  return holds(mountPoint, folder) || holds(folder, mountPoint);
}

}  // namespace

std::string PlacedMachine::MountTable() {
  std::string table = LinuxPlatform::MountTable();
  if (mountsWithin.empty()) return table;
  std::istringstream lines(table);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (OnOnePath(MountPointOf(line), mountsWithin)) kept += line + "\n";
  return kept;
}

}  // namespace driftmark::testing
