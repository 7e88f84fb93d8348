#include "report/snapshot_entries.h"

#include "platform/io_error.h"

namespace driftmark {

SnapshotEntries::SnapshotEntries(SnapshotLines& lines, const std::string& snapshotPath, IgnoredEntries& ignored,
                                 std::string_view drivePath, DeepRecordReader* deep)
    : lines_(lines), snapshotPath_(snapshotPath), ignored_(ignored), drivePath_(drivePath), deepRecord_(deep) {}

// An entry left out is still checked, and its deep fields read past: the deep record lists
// every file of the snapshot, and every folder where it holds folders.
bool SnapshotEntries::Next() {
  while (lines_.Next(line_)) {
    kind_ = ClassifyLine(line_, path_);
    if (kind_ == EntryKind::kNone) continue;
    lineNumber_ = lines_.LineNumber();
    CheckOnDrive();
    details_.clear();
    if (kind_ == EntryKind::kFile) {
      lines_.NextDetails(details_);
      if (deepRecord_) deep_ = deepRecord_->Next(path_);
    } else if (deepRecord_ && deepRecord_->HoldsFolders()) {
      deep_ = deepRecord_->Next(path_);
    }
    if (!ignored_.LeavesOut(path_)) return true;
  }
  return false;
}

void SnapshotEntries::ListedTwice() const {
  throw IoError(snapshotPath_, "line " + std::to_string(lineNumber_) + " lists \"" + std::string(path_) +
                                   "\" a second time: a snapshot lists each entry once");
}

// An entry off the drive would be looked up where it points: a crafted or damaged snapshot
// must not have another drive's files reported as this one's.
void SnapshotEntries::CheckOnDrive() const {
  if (!drivePath_.empty() && !path_.starts_with(drivePath_))
    throw IoError(snapshotPath_, "line " + std::to_string(lineNumber_) + " names \"" + std::string(path_) +
                                     "\", which is not on " + std::string(drivePath_) +
                                     ": a snapshot of a drive lists only its paths");
}

}  // namespace driftmark
