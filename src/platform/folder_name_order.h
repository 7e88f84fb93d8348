#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/collation.h"

namespace driftmark {

// Sorts the names of one folder at a time, as a snapshot lists a folder's files and the walk
// its subfolders: by SortableLess, comparing names directly (a folder's names are sorted only
// once), its room kept from one folder to the next.
class FolderNameOrder {
 public:
  // The indexes of count names in order, nameAt(i) being the i-th, which must stay put until
  // the order is taken; valid until the next call.
  template <typename NameAt>
  const std::vector<std::size_t>& Of(std::size_t count, NameAt nameAt) {
    places_.clear();
    for (std::size_t i = 0; i < count; ++i) places_.push_back({Sortable(nameAt(i)), i});
    std::sort(places_.begin(), places_.end(),
              [](const Place& a, const Place& b) { return SortableLess(a.name, b.name); });
    order_.clear();
    for (const Place& place : places_) order_.push_back(place.index);
    return order_;
  }

 private:
  struct Place {
    SortableName name;
    std::size_t index;
  };
  std::vector<Place> places_;
  std::vector<std::size_t> order_;
};

}  // namespace driftmark
