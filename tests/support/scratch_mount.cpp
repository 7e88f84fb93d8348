#include "support/scratch_mount.h"

#include <libmount/libmount.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

extern char** environ;

namespace driftmark::testing {
namespace {

std::string Failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// Runs a program with its arguments and waits for it; empty when it succeeded.
std::string Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) return "cannot run " + arguments[0] + ": " + std::strerror(error);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return arguments[0] + " failed";
  return "";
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

ScratchMount ScratchMount::LoopDisk(const std::string& image, const std::string& target, const std::string& uuid) {
  std::ofstream{image, std::ios::binary};
  std::error_code error;
  std::filesystem::resize_file(image, 8 << 20, error);  // sparse: the file system takes what it writes
  if (error) return {target, "cannot make the image " + image + ": " + error.message()};
  std::string failed = Run({"/sbin/mkfs.ext4", "-q", "-F", "-U", uuid, image});
  if (!failed.empty()) return {target, failed};
  // libmount sets up the loop device, which goes with the unmount.
  std::unique_ptr<libmnt_context, void (*)(libmnt_context*)> context(mnt_new_context(), mnt_free_context);
  mnt_context_set_source(context.get(), image.c_str());
  mnt_context_set_target(context.get(), target.c_str());
  mnt_context_set_fstype(context.get(), "ext4");
  mnt_context_set_options(context.get(), "loop");
  int result = mnt_context_mount(context.get());
  char message[512] = "";
  if (mnt_context_get_excode(context.get(), result, message, sizeof message) != 0)
    return {target, "cannot mount " + image + " on " + target + ": " + message};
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
