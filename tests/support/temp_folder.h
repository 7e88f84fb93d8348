#pragma once

#include <string>
#include <vector>

namespace driftmark::testing {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder();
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
std::vector<std::string> ReadLines(const std::string& hostPath);
// A whole file's bytes.
std::string ReadBytes(const std::string& hostPath);

}  // namespace driftmark::testing
