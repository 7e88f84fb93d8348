#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree_plan.h"

namespace driftmark::bench {

// What a report of all three options must list after the change set, as program paths.
struct ExpectedEntries {
  std::vector<std::string> added;
  std::vector<std::string> modified;
  std::vector<std::string> deleted;
};

struct ChangeSet {
  ExpectedEntries expected;
  std::string summary;  // one line: what was changed, how many of each
};

// Changes the tree on disk and in plan, the same way for the same seed, and tells what a
// comparison must find. Of the files present: 1 % touched (a new last-write time: modified),
// 0.5 % appended to (size and time: modified), 0.2 % set read-only with chmod u-w (the
// attribute code: modified), 0.5 % deleted, 0.2 % renamed in their folder (one deleted and
// one new entry each); two whole folders deleted with their subfolders (each folder and each
// file an entry); 1 % new files in existing folders, and two new folders each holding files
// and a subfolder with files (each folder and each file an entry). No file takes two changes.
ChangeSet ApplyChangeSet(TreePlan& plan, const std::string& root, std::uint64_t seed, char letter);

}  // namespace driftmark::bench
