#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/lines.h"

namespace driftmark::testing {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder();
  // Under the given folder instead, such as the build folder for a mount point.
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Creates the folders of a relative path ("a/b").
  std::string MakeFolder(const std::string& relative) const;
  // Writes a file of the given content, creating its folders.
  std::string WriteFile(const std::string& relative, const std::string& content = "") const;

 private:
  std::string path_;
};

// The lines of a text file, split at CR LF.
Lines ReadLines(const std::string& hostPath);
// A whole file's bytes.
std::string ReadBytes(const std::string& hostPath);
// The names in a host folder in the file system's own order, "." and ".." only when asked for.
std::vector<std::string> ListingOrder(const std::string& hostPath, bool withDotEntries = false);
// Sets the last access and last write time of a host path, not following a link.
void SetFileTimes(const std::string& hostPath, long long seconds, long nanoseconds = 0);
// What a host path takes on its disk, its blocks, not following a link; a sparse file takes
// less than its size.
std::uint64_t AllocatedBytes(const std::string& hostPath);

}  // namespace driftmark::testing
