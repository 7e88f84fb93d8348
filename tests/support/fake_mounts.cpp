/*
 * Turns plain test data into the text of a mount table, the answers of device probes and a
 * printable drive list.
 */
#include "support/fake_mounts.h"

namespace driftmark::testing {

// The lambdas hold this object's address, not copies of its sets, so later changes show in their
// answers and the object must outlive them.
DriveProbes FakeProbes::Probes() const {
  return {[this](const std::string& mountPoint) { return !notFolders.count(mountPoint); },
          [this](const std::string& device) { return removableDevices.count(device) > 0; },
          [this](const std::string& source) {
            auto found = uuids.find(source);
            return found == uuids.end() ? std::string() : found->second;
          }};
}

// Nothing is escaped here: a mount point with a space must be passed in its escaped form, or the
// fields after it shift.
std::string MountLine(int id, const std::string& device, const std::string& root, const std::string& mountPoint,
                      const std::string& fileSystem, const std::string& source, int parent) {
  return std::to_string(id) + " " + std::to_string(parent) + " " + device + " " + root + " " + mountPoint +
         " rw,relatime shared:" + std::to_string(id) + " - " + fileSystem + " " + source + " rw\n";
}

std::string Letters(const std::vector<Drive>& drives) {
  std::string text;
  for (const Drive& drive : drives) text += drive.Root() + " " + drive.mountPoint + "\n";
  return text;
}

}  // namespace driftmark::testing
