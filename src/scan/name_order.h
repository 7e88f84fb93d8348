#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/collation.h"
#include "scan/byte_arena.h"

namespace driftmark {

// The order of count names, nameAt(i) being the i-th: case-insensitive in the user's locale,
// ties broken by the exact bytes, and equal names in the order they were given. Each name's
// key is computed once and kept in an arena for the length of the sort only.
template <typename NameAt>
std::vector<std::size_t> NameOrder(std::size_t count, NameAt nameAt) {
  struct Keyed {
    ByteArena::Handle key;
    std::size_t index;
  };
  ByteArena keys;
  std::vector<Keyed> keyed;
  keyed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) keyed.push_back({keys.Append(SortKey(nameAt(i))), i});
  // The order of SortsBefore, with the names fetched only when the keys tie: most comparisons
  // then touch the keys alone, which halves the time of a large sort.
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    int byKey = keys.View(a.key).compare(keys.View(b.key));
    if (byKey != 0) return byKey < 0;
    std::string_view nameA = nameAt(a.index);
    std::string_view nameB = nameAt(b.index);
    return nameA != nameB ? nameA < nameB : a.index < b.index;
  });
  std::vector<std::size_t> order;
  order.reserve(count);
  for (const Keyed& item : keyed) order.push_back(item.index);
  return order;
}

}  // namespace driftmark
