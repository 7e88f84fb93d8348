#pragma once

#include <string>

namespace driftmark::testing {

// A file system mounted on a test's folder for the test's lifetime: a small memory file
// system (to fill a disk for real), a bind mount (a loop that no link can express), or an
// image file (a real ext4 disk that a test can damage).
// Mounting needs root; a test skips, giving Error(), where it is refused.
class ScratchMount {
 public:
  // A memory file system of at most sizeBytes on the folder at target.
  static ScratchMount SmallDisk(const std::string& target, std::size_t sizeBytes);
  // The folder at source shown again at target.
  static ScratchMount Bind(const std::string& source, const std::string& target);
  // The ext4 file system in the image file at image, mounted through a loop device.
  static ScratchMount Ext4Image(const std::string& image, const std::string& target);

  ScratchMount(ScratchMount&& other) noexcept;
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;
  ~ScratchMount();

  bool Mounted() const { return error_.empty(); }
  // Unmounts at once, everything written reaching the file system's device; false when busy.
  bool Unmount();
  const std::string& Error() const { return error_; }

 private:
  ScratchMount(std::string target, std::string error) : target_(std::move(target)), error_(std::move(error)) {}

  std::string target_;
  std::string error_;
};

}  // namespace driftmark::testing
