#include "report/snapshot_gaps.h"

namespace driftmark {

SnapshotGaps::SnapshotGaps(const std::vector<FolderNotReadFully>& folders) {
  for (const FolderNotReadFully& folder : folders) gaps_.insert(folder.path);
}

bool SnapshotGaps::Hides(std::string_view path) const {
  if (gaps_.empty()) return false;
  if (path.ends_with('\\')) path.remove_suffix(1);
  // From the entry's folder up: through folders that the snapshot lacks too, to the first it has.
  for (std::size_t end = path.rfind('\\'); end != std::string_view::npos; end = path.rfind('\\')) {
    path = path.substr(0, end + 1);
    if (gaps_.contains(path)) return true;
    if (!lackingFolders_.contains(path)) return false;
    path.remove_suffix(1);
  }
  return false;
}

}  // namespace driftmark
