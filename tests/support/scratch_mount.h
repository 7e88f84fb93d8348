#pragma once

#include <string>

namespace driftmark::testing {

// A file system mounted on a test's folder for the test's lifetime: a small memory file
// system (to fill a disk for real), a bind mount (a loop that no link can express) or an
// ext4 image through a loop device (a real disk, which a test can damage).
// Mounting needs root; a test skips, giving Error(), where it is refused.
class ScratchMount {
 public:
  // A memory file system of at most sizeBytes on the folder at target.
  static ScratchMount SmallDisk(const std::string& target, std::size_t sizeBytes);
  // The folder at source shown again at target.
  static ScratchMount Bind(const std::string& source, const std::string& target);
  // An ext4 file system of sizeBytes, in blocks of 1 KiB, with the given UUID, made in an
  // image file and mounted on the folder at target through a loop device, as a disk would be.
  static ScratchMount LoopDisk(const std::string& image, const std::string& target, const std::string& uuid,
                               std::size_t sizeBytes = 8 << 20);
  // A file system that finds names whatever their case, of a type ("exfat", "vfat", "ntfs"),
  // made in an image file of sizeBytes and mounted through a loop device by the kernel's
  // driver, or by a FUSE one where the kernel has none (exFAT's).
  static ScratchMount CaseFoldingDisk(const std::string& type, const std::string& image, const std::string& target,
                                      std::size_t sizeBytes = 16 << 20);
  // The file system of an image that LoopDisk made, mounted again (after a test damaged it).
  static ScratchMount LoopImage(const std::string& image, const std::string& target);

  ScratchMount(ScratchMount&& other) noexcept;
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  ~ScratchMount();

  bool Mounted() const { return error_.empty(); }
  // Unmounted before its end, as a user unmounts a disk; with nothing open on it, everything
  // written has reached the image when this returns.
  void Unmount();
  const std::string& Error() const { return error_; }

 private:
  ScratchMount(std::string target, std::string error) : target_(std::move(target)), error_(std::move(error)) {}

  std::string target_;
  std::string error_;
};

}  // namespace driftmark::testing
