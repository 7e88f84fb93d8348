#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/drive_walk.h"

namespace driftmark {

// The status line's texts while a scan runs and after it ends, and the message of what a walk
// could not read; composed here alone.

// "Currently scanning: C:\a\": the snapshot walk enters a folder.
std::string CurrentlyScanningText(std::string_view folderPath);
// "New files: C:\": the walk for new files starts at the drive root.
std::string NewFilesText(std::string_view drivePath);
// "Scan 1: C:\a\" or "Scan 2: C:\a\": Find Changes at a folder in its first or second scan
// of the drive (the walk for new files, when wanted, is the first).
std::string ScanText(int scan, std::string_view folderPath);
// "Finished scanning: C:\".
std::string FinishedScanningText(std::string_view drivePath);
// What a finished walk counted.
struct WalkTotals {
  std::int64_t folders = 0;
  std::int64_t files = 0;
  std::size_t unreadFolders = 0;
};
// "Finished scanning: C:\ [3 folders, 7 files]": with the counts of a walk; followed by
// " - 1 folder could not be read fully" when listings failed.
std::string FinishedScanningText(std::string_view drivePath, const WalkTotals& totals);
// The entries that a comparison's sections list; a section that was not wanted is null.
struct ChangeTotals {
  std::optional<std::int64_t> newEntries;
  std::optional<std::int64_t> modifiedEntries;
  std::optional<std::int64_t> deletedEntries;
};
// " [3 new, 1 modified, 2 deleted]": after the text a comparison ends with; a section that was
// not wanted is left out.
std::string ChangeTotalsText(const ChangeTotals& counts);
// " - 2 folders could not be checked", after the text that a comparison ends with, when its
// report names folders not read fully or not checked; empty when there are none.
std::string NotCheckedNote(std::size_t folders);
// "Aborted scanning: C:\".
std::string AbortedScanningText(std::string_view drivePath);

// The message after a snapshot whose walk could not read some folders fully: each folder
// and the reason, one to a line.
std::string UnreadFoldersMessage(const std::vector<UnreadFolder>& folders);

}  // namespace driftmark
