/*
 * Sums up a plan in one line of text from the plan alone, without reading the disk. One pass over
 * the files counts them per folder, a second over the folders uses those counts, and the twins are
 * found by sorting folded names.
 */
#include "tree_summary.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tree_names.h"

namespace driftmark::bench {
namespace {

std::size_t CaseTwinPairs(const TreePlan& plan) {
  std::vector<std::pair<std::uint32_t, std::string>> foldedNames;
  for (const PlannedFile& file : plan.files)
    if (!file.gone) foldedNames.emplace_back(file.folder, FoldedCase(file.name));
  std::sort(foldedNames.begin(), foldedNames.end());
  std::size_t pairs = 0;
  // Sorting by folder, then folded name, puts twins side by side, so comparing neighbours is
  // enough. Three names that fold alike would count as two pairs.
  for (std::size_t i = 1; i < foldedNames.size(); ++i) pairs += foldedNames[i] == foldedNames[i - 1] ? 1 : 0;
  return pairs;
}

}  // namespace

std::string DescribeTree(const TreePlan& plan) {
  std::vector<std::size_t> filesIn(plan.folders.size(), 0);
  std::size_t files = 0;
  for (const PlannedFile& file : plan.files) {
    if (file.gone) continue;
    ++filesIn[file.folder];
    ++files;
  }
  std::size_t folders = 0, withoutFiles = 0;
  int depth = 0;
  for (std::size_t i = 0; i < plan.folders.size(); ++i) {
    if (plan.folders[i].gone) continue;
    ++folders;
    withoutFiles += filesIn[i] == 0 ? 1 : 0;
    depth = std::max(depth, plan.folders[i].depth);
  }
  std::size_t largest = filesIn.empty() ? 0 : *std::max_element(filesIn.begin(), filesIn.end());
  return std::to_string(files) + " files in " + std::to_string(folders) + " folders, " + std::to_string(withoutFiles) +
         " of them without files, the largest holding " + std::to_string(largest) + ", " + std::to_string(depth) +
         " deep, " + std::to_string(CaseTwinPairs(plan)) + " pairs of case twins";
}

}  // namespace driftmark::bench
