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
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    std::string_view keyA = keys.View(a.key);
    std::string_view keyB = keys.View(b.key);
    std::string_view nameA = nameAt(a.index);
    std::string_view nameB = nameAt(b.index);
    if (keyA == keyB && nameA == nameB) return a.index < b.index;
    return SortsBefore(keyA, nameA, keyB, nameB);
  });
  std::vector<std::size_t> order;
  order.reserve(count);
  for (const Keyed& item : keyed) order.push_back(item.index);
  return order;
}

}  // namespace driftmark
