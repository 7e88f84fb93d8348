#include "support/scratch_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/run_tool.h"

namespace driftmark::testing {
namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// An image file of sizeBytes, sparse: the file system takes what it writes. Empty, or why not.
std::string MakeImage(const std::string& image, std::size_t sizeBytes) {
  std::ofstream{image, std::ios::binary};
  std::error_code error;
  std::filesystem::resize_file(image, sizeBytes, error);
  return error ? "cannot make the image " + image + ": " + error.message() : "";
}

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
  std::string unmade = MakeImage(image, sizeBytes);
  if (!unmade.empty()) return {target, unmade};
  ToolRun made = RunTool({"/sbin/mkfs.ext4", "-q", "-F", "-b", "1024", "-U", uuid, image});
  if (made.status != 0) return {target, "mkfs.ext4 failed: " + made.Said()};
  return LoopImage(image, target);
}

ScratchMount ScratchMount::CaseFoldingDisk(const std::string& type, const std::string& image, const std::string& target,
                                          std::size_t sizeBytes) {
  struct Kind {
    std::string type;
    std::vector<std::string> make;  // the image's path follows
    std::string package;
    std::vector<std::vector<std::string>> mounts;  // mount(8)'s options, tried in turn
  };
  static const std::vector<Kind> kKinds{
      {"exfat", {"/sbin/mkfs.exfat"}, "exfatprogs",
       {{"-t", "exfat", "-o", "loop"}, {"-t", "exfat-fuse", "-o", "loop"}}},
      {"vfat", {"/sbin/mkfs.vfat"}, "dosfstools", {{"-t", "vfat", "-o", "loop"}}},
      {"ntfs", {"/sbin/mkfs.ntfs", "-F", "-Q"}, "ntfs-3g", {{"-t", "ntfs3", "-o", "loop,nocase"}}}};
  auto kind = std::find_if(kKinds.begin(), kKinds.end(), [&](const Kind& k) { return k.type == type; });
  if (kind == kKinds.end()) return {target, "no case-folding file system " + type};
  if (!std::filesystem::exists(kind->make.front()))
    return {target, kind->make.front() + " is missing (apt-get install " + kind->package + ")"};
  std::string unmade = MakeImage(image, sizeBytes);
  if (!unmade.empty()) return {target, unmade};
  std::vector<std::string> make = kind->make;
  make.push_back(image);
  ToolRun made = RunTool(make);
  if (made.status != 0) return {target, make.front() + " failed: " + made.Said()};
  std::string refused;
  for (std::vector<std::string> mount : kind->mounts) {
    mount.insert(mount.begin(), "/bin/mount");
    mount.insert(mount.end(), {image, target});
    ToolRun mounted = RunTool(mount);
    if (mounted.status == 0) return {target, ""};
    std::string said = mounted.output;  // its reason first, then where to read more
    std::replace(said.begin(), said.end(), '\n', ' ');
    refused += (refused.empty() ? "" : "; ") + said;
  }
  return {target, "cannot mount " + image + " (" + type + ") on " + target + ": " + refused};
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
