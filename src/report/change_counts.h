#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/deep_change_items.h"
#include "scan/drive_walk.h"

namespace driftmark {

// The entries that the sections of a report list, files and folders alike; null for a
// section that was not wanted.
struct ChangeCounts {
  std::optional<std::int64_t> newEntries;
  std::optional<std::int64_t> modifiedEntries;
  std::optional<std::int64_t> deletedEntries;
  // The modified files by what changed in their deep fields; none where the snapshot has no
  // deep record or modified files were not wanted.
  std::optional<DeepChangeCounts> deepChanges;

  bool Any() const { return newEntries.value_or(0) + modifiedEntries.value_or(0) + deletedEntries.value_or(0) > 0; }
};

// A folder below which the comparison could not tell everything, and why.
struct FolderNotChecked {
  std::string path;    // program path, with its trailing backslash
  std::string reason;  // what was left out, and why
};

// What a pass wrote into its report: nothing but the header when it was cancelled.
struct ChangesWritten {
  bool cancelled = false;  // the report then holds its header only
  ChangeCounts counts;     // the entries of each wanted section
  std::optional<WalkCounts> walked;  // the walk of the drive, when there was one
  std::vector<FolderNotChecked> notChecked;  // beside the walk's unread folders

  // Folders that the report names as not read fully or not checked: a comparison with any
  // is no proof that nothing changed.
  std::size_t FoldersNotChecked() const { return notChecked.size() + (walked ? walked->unreadFolders.size() : 0); }
};

}  // namespace driftmark
