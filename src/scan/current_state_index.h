#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "scan/drive_walk.h"
#include "scan/scan_host.h"

namespace driftmark {

// What the walk of the drive as it is now gives, entry by entry in the walk's order
// (WalkOrderLess), for the comparison with a snapshot.
class CurrentEntrySink {
 public:
  virtual ~CurrentEntrySink() = default;
  // A folder that could not be opened or whose listing failed: told before its entries.
  virtual void FolderNotReadFully(const std::string& folderPath) = 0;
  // A folder entered (its path ends with a backslash; packed is empty), the root first, or a
  // file, with the fields of its details line as PackedDetails packs them.
  virtual void Entry(std::string_view path, std::string_view packed) = 0;
};

// Walks the drive at drivePath as the snapshot walk does and gives every folder entered and
// every file to sink, in the snapshot's order: a folder's files are held until its listing
// ends, then given by name after the folder itself. Progress covers 0 to 50 %; the status
// names each folder entered ("New files: " for the root, then "Scan 1: "), and the counts or
// the abort at the end. Escape or the stop request ends the walk; the stop request stays set
// for the pass that follows. What the rules leave out is not walked.
WalkCounts WalkCurrentState(Platform& platform, ScanHost& host, const std::string& drivePath, CurrentEntrySink& sink,
                            const IgnoreRules& rules);

}  // namespace driftmark
