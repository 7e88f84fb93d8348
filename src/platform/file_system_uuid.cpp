/*
 * Finds a block device's UUID by two routes: libblkid probes the device itself, and where that
 * gives nothing, the udev links are searched for one leading to the same device number. An empty
 * string means no answer at each stage.
 */
#include "platform/file_system_uuid.h"

#include <blkid/blkid.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace driftmark {
namespace {

std::string ProbedUuid(const std::string& device) {
  std::unique_ptr<blkid_struct_probe, void (*)(blkid_probe)> probe(blkid_new_probe_from_filename(device.c_str()),
                                                                   blkid_free_probe);
  if (!probe) return "";
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID);
  const char* uuid = nullptr;
  if (blkid_do_safeprobe(probe.get()) != 0 || blkid_probe_lookup_value(probe.get(), "UUID", &uuid, nullptr) != 0)
    return "";
  // Copied into the returned string here, because the text belongs to the probe, which is freed on
  // return.
  return uuid;
}

std::string UdevUuid(dev_t device) {
  std::error_code error;
  for (const auto& link : std::filesystem::directory_iterator("/dev/disk/by-uuid", error)) {
    struct stat target {};
    // stat follows the link, so st_rdev is the number of the device it points to.
    if (stat(link.path().c_str(), &target) == 0 && S_ISBLK(target.st_mode) && target.st_rdev == device)
      return link.path().filename().string();
  }
  return "";
}

}  // namespace

std::string FileSystemUuid(const std::string& source) {
  struct stat status {};
  if (source.rfind("/dev/", 0) != 0 || stat(source.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) return "";
  std::string uuid = ProbedUuid(source);
  return uuid.empty() ? UdevUuid(status.st_rdev) : uuid;
}

}  // namespace driftmark
