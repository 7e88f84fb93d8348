#include "support/scratch_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/run_tool.h"

namespace driftmark::testing {
namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

ScratchMount ScratchMount::SmallDisk(const std::string& target, std::size_t sizeBytes) {
  std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0777";
  if (mount("driftmark-test", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return {target, Failure("cannot mount a small disk on " + target)};
  return {target, ""};
}

ScratchMount ScratchMount::Bind(const std::string& source, const std::string& target) {
  if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return {target, Failure("cannot bind " + source + " to " + target)};
  return {target, ""};
}

ScratchMount ScratchMount::LoopDisk(const std::string& image, const std::string& target, const std::string& uuid,
                                   std::size_t sizeBytes) {
  std::ofstream{image, std::ios::binary};
  std::error_code error;
  std::filesystem::resize_file(image, sizeBytes, error);  // sparse: the file system takes what it writes
  if (error) return {target, "cannot make the image " + image + ": " + error.message()};
  ToolRun made = RunTool({"/sbin/mkfs.ext4", "-q", "-F", "-b", "1024", "-U", uuid, image});
  if (made.status != 0) return {target, "mkfs.ext4 failed: " + made.Said()};
  return LoopImage(image, target);
}

// mount(8) sets up the loop device, which goes with the unmount. It runs as a program of its
// own: libmount's loop set-up, linked into the tests, can leak the result of a realpath call
// inside libmount (seen while other tests set up loop devices side by side), which the leak
// checker counts against the test.
ScratchMount ScratchMount::LoopImage(const std::string& image, const std::string& target) {
  ToolRun mounted = RunTool({"/bin/mount", "-t", "ext4", "-o", "loop", image, target});
  if (mounted.status != 0) return {target, "cannot mount " + image + " on " + target + ": " + mounted.Said()};
  return {target, ""};
}

void ScratchMount::Unmount() {
  if (Mounted()) umount2(target_.c_str(), MNT_DETACH);
  error_ = "unmounted";
}

ScratchMount::ScratchMount(ScratchMount&& other) noexcept
    : target_(std::move(other.target_)), error_(std::move(other.error_)) {
  other.error_ = "moved";
}

ScratchMount::~ScratchMount() {
  // Detached, so that a file still open somewhere cannot keep it mounted.
  if (Mounted()) umount2(target_.c_str(), MNT_DETACH);
}

}  // namespace driftmark::testing
