#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/collation.h"

namespace driftmark {

// The order of a folder's subfolders in the walk: by name, as its files are sorted, whatever
// order the file system lists them in, so that two walks of one tree meet their folders in
// one order and a comparison can go through a snapshot and the drive side by side. The walk
// enters the last of them first. Gives the indexes of count subfolders in that order,
// nameAt(i) being the i-th one's program name, which must stay put while it sorts.
template <typename NameAt>
std::vector<std::size_t> SubfolderOrder(std::size_t count, NameAt nameAt) {
  struct Named {
    SortableName name;
    std::size_t index;
  };
  std::vector<Named> named;
  named.reserve(count);
  for (std::size_t i = 0; i < count; ++i) named.push_back({Sortable(nameAt(i)), i});
  std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return SortableLess(a.name, b.name); });
  std::vector<std::size_t> order;
  order.reserve(count);
  for (const Named& item : named) order.push_back(item.index);
  return order;
}

}  // namespace driftmark
