#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/snapshot_record.h"

namespace driftmark {

// The folders that a snapshot's walk could not read fully, as its record names them. An entry
// of the other side (the drive now, or another snapshot) that the snapshot lacks may have been
// there all along: it is not new (or, of a newer snapshot, not deleted) but not checked. That
// holds for an entry of such a folder, and for one below a folder that the snapshot lacks in
// turn (a subfolder its listing did not give); an entry of a subfolder that the snapshot lists
// was checked as any other.
class SnapshotGaps {
 public:
  explicit SnapshotGaps(const std::vector<FolderNotReadFully>& folders);

  // Whether there are any: else no entry is hidden, and the lacking folders need not be told.
  bool Empty() const { return gaps_.empty(); }
  // A folder of the other side (with its trailing backslash) that the snapshot lacks.
  void AddLackingFolder(std::string_view folderPath) { lackingFolders_.emplace(folderPath); }

  bool Hides(std::string_view path) const;

 private:
  std::set<std::string, std::less<>> gaps_;
  std::set<std::string, std::less<>> lackingFolders_;
};

}  // namespace driftmark
