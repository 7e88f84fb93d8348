#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scan/length_buckets.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {

// The folders that a snapshot's walk could not read fully, as its record names them. An entry
// there now that the snapshot lacks may have been there all along: it is not new but not
// checked. That holds for an entry of such a folder, and for one below a folder that the
// snapshot lacks in turn (a subfolder its listing did not give); an entry of a subfolder that
// the snapshot lists was checked as any other.
class SnapshotGaps {
 public:
  // newEntries: the entries of the drive that the snapshot lacks, folders with their
  // trailing backslash; read once, for the folders among them.
  SnapshotGaps(const std::vector<FolderNotReadFully>& folders, const LengthBuckets& newEntries);

  bool Hides(std::string_view newPath) const;

 private:
  std::set<std::string, std::less<>> gaps_;
  std::set<std::string, std::less<>> newFolders_;
};

}  // namespace driftmark
