#include "platform/name_order.h"

#include <algorithm>

namespace driftmark {
namespace {

std::string_view FolderOf(std::string_view path) { return path.substr(0, path.rfind('\\') + 1); }

// The name that follows `start` in a folder path, up to its backslash.
std::string_view NameAt(std::string_view folder, std::size_t start) {
  return folder.substr(start, folder.find('\\', start) - start);
}

}  // namespace

bool WalkOrderLess(std::string_view a, std::string_view b) {
  std::string_view folderA = FolderOf(a);
  std::string_view folderB = FolderOf(b);
  if (folderA == folderB) {
    std::string_view nameA = a.substr(folderA.size());
    std::string_view nameB = b.substr(folderB.size());
    // The folder's own entry (no name) first, then its files.
    if (nameA.empty() || nameB.empty()) return nameA.empty() && !nameB.empty();
    return NameLess(nameA, nameB);
  }
  // Where the two folders part: the names after their last shared backslash.
  std::size_t parted = std::mismatch(folderA.begin(), folderA.end(), folderB.begin(), folderB.end()).first -
                       folderA.begin();
  std::size_t shared = folderA.rfind('\\', parted == 0 ? 0 : parted - 1) + 1;
  // An entry of a folder comes before every entry below its subfolders.
  if (shared == folderA.size()) return true;
  if (shared == folderB.size()) return false;
  return NameLess(NameAt(folderB, shared), NameAt(folderA, shared));
}

}  // namespace driftmark
