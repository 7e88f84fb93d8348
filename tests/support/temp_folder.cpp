/*
 * Gives a test a folder of its own on the real file system, and helpers that write, read, list and
 * date files there. TempFolder creates the folder when constructed; its destructor first makes the
 * folders in it accessible again and then removes the tree. The free functions take a host path
 * anywhere, not just in such a folder.
 */
#include "support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace driftmark::testing {

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}

TempFolder::TempFolder(const std::string& parent) {
  // mkdtemp replaces the six X's in place, so the pattern is a modifiable string and afterwards
  // holds the real name.
  std::string pattern = (std::filesystem::path(parent) / "driftmark-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // A destructor must not throw, so the file system errors go here and are dropped. The walk
  // enters a folder only on the increment after its permissions were added, which is why one pass
  // reaches nested locked folders. Links are passed over because permissions() would follow them
  // and change a folder outside this tree.
  std::error_code ignored;
  // Folders a test made unreadable must be removable again.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
  // An absolute path given as relative would replace path_ altogether, by the rules of the path
  // operator.
  std::filesystem::path folder = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string TempFolder::WriteFile(const std::string& relative, const std::string& content) const {
  std::filesystem::path file = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file.string();
}

Lines ReadLines(const std::string& hostPath) {
  std::string bytes = ReadBytes(hostPath);
  Lines lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // Only CR LF ends a line: "a\r\nb" gives "a" and "b", "a\r\n" gives just "a", and a lone line
    // feed stays inside its line.
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string ReadBytes(const std::string& hostPath) {
  // A file that cannot be opened reads as an empty string, and so as no lines in ReadLines.
  std::ifstream file(hostPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> ListingOrder(const std::string& hostPath, bool withDotEntries) {
  std::vector<std::string> names;
  DIR* folder = opendir(hostPath.c_str());
  if (!folder) throw std::runtime_error("cannot list " + hostPath + ": " + std::strerror(errno));
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (withDotEntries || (name != "." && name != "..")) names.push_back(name);
  }
  closedir(folder);
  return names;
}

void SetFileTimes(const std::string& hostPath, long long seconds, long nanoseconds) {
  struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds}, {static_cast<time_t>(seconds), nanoseconds}};
  if (utimensat(AT_FDCWD, hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the times of " + hostPath + ": " + std::strerror(errno));
}

std::uint64_t AllocatedBytes(const std::string& hostPath) {
  struct stat status {};
  if (lstat(hostPath.c_str(), &status) != 0)
    throw std::runtime_error("cannot look up " + hostPath + ": " + std::strerror(errno));
  // Linux counts st_blocks in units of 512 bytes whatever the file system's block size, so 8
  // blocks are 4096 bytes.
  return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

}  // namespace driftmark::testing
