#pragma once

#include <string_view>

namespace driftmark {

// The order in which a walk of a drive gives its entries and a snapshot lists them: folders
// depth first, each folder's own entry first, then its files by name (as NameLess orders
// them), then the entries of its subfolders, the subfolder last in that order of names first. Paths are program paths of one drive, a folder's ending with a backslash.
// True when a comes before b; a path does not come before itself.
bool WalkOrderLess(std::string_view a, std::string_view b);

}  // namespace driftmark
