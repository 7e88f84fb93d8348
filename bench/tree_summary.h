#pragma once

#include <string>

#include "tree_plan.h"

namespace driftmark::bench {

// One line that shows a reader the tree's shape: its files and folders, the folders without
// files, the largest folder, the deepest level and the pairs of case twins (names in one
// folder that differ only in letter case). Entries the change set removed are left out.
std::string DescribeTree(const TreePlan& plan);

}  // namespace driftmark::bench
