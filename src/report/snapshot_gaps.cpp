#include "report/snapshot_gaps.h"

namespace driftmark {

SnapshotGaps::SnapshotGaps(const std::vector<FolderNotReadFully>& folders, const LengthBuckets& newEntries) {
  for (const FolderNotReadFully& folder : folders) gaps_.insert(folder.path);
  if (gaps_.empty()) return;
  newEntries.ForEachEntry(1, [&](std::string_view path) {
    if (path.ends_with('\\')) newFolders_.emplace(path);
  });
}

bool SnapshotGaps::Hides(std::string_view newPath) const {
  if (gaps_.empty()) return false;
  std::string_view path = newPath;
  if (path.ends_with('\\')) path.remove_suffix(1);
  // From the entry's folder up: through folders that are new too, to the first the snapshot has.
  for (std::size_t end = path.rfind('\\'); end != std::string_view::npos; end = path.rfind('\\')) {
    path = path.substr(0, end + 1);
    if (gaps_.contains(path)) return true;
    if (!newFolders_.contains(path)) return false;
    path.remove_suffix(1);
  }
  return false;
}

}  // namespace driftmark
