#include "support/scratch_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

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

ScratchMount ScratchMount::Ext4Image(const std::string& image, const std::string& target) {
  ToolRun run = RunTool({"mount", "-t", "ext4", "-o", "loop", image, target});
  if (run.status != 0) return {target, "cannot mount " + image + " on " + target + ": " + run.Said()};
  return {target, ""};
}

bool ScratchMount::Unmount() {
  if (!Mounted() || umount2(target_.c_str(), 0) != 0) return false;
  error_ = "unmounted";
  return true;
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
