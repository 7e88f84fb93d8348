#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_arena.h"

// The program's one order of names, and the walk's order of paths built on it. Everything
// that sorts or merges names asks this header.
//
// Names are ordered case-insensitively in the user's locale; names that compare equal there
// are ordered by their exact bytes, so that two names differing only in case are both kept.
// NameLess compares two names; NameOrder and FolderNameOrder sort many in that same order,
// each the faster way for its kind of list.

namespace driftmark {

// The parts the sorts below are made of; nothing else calls them.
namespace name_order_parts {

// A key whose bytes order names as the locale does (ties aside), computed once per name.
std::string SortKey(std::string_view name);

// A name made ready for many comparisons, as a sort makes them: whether it may be ordered by
// a table instead of the collator is found once.
struct SortableName {
  std::string_view name;
  bool ranked;
};
SortableName Sortable(std::string_view name);
bool SortableLess(const SortableName& a, const SortableName& b);

}  // namespace name_order_parts

// True when name a comes before name b; a name does not come before itself.
bool NameLess(std::string_view a, std::string_view b);

// The order of count names, nameAt(i) being the i-th, equal names in the order they were
// given: for a large list, such as the paths of a report's section. Each name's key is
// computed once and kept in an arena for the length of the sort only.
template <typename NameAt>
std::vector<std::size_t> NameOrder(std::size_t count, NameAt nameAt) {
  struct Keyed {
    ByteArena::Handle key;
    std::size_t index;
  };
  ByteArena keys;
  std::vector<Keyed> keyed;
  keyed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) keyed.push_back({keys.Append(name_order_parts::SortKey(nameAt(i))), i});
  // The names are fetched only when the keys tie: most comparisons then touch the keys alone,
  // which halves the time of a large sort.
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

// Sorts the names of one folder at a time, as a snapshot lists a folder's files and the walk
// its subfolders: comparing names directly, which for a list sorted only once is cheaper than
// forming their keys, its room kept from one folder to the next.
class FolderNameOrder {
 public:
  // The indexes of count names in order, nameAt(i) being the i-th, which must stay put until
  // the order is taken; valid until the next call.
  template <typename NameAt>
  const std::vector<std::size_t>& Of(std::size_t count, NameAt nameAt) {
    places_.clear();
    for (std::size_t i = 0; i < count; ++i) places_.push_back({name_order_parts::Sortable(nameAt(i)), i});
    std::sort(places_.begin(), places_.end(),
              [](const Place& a, const Place& b) { return name_order_parts::SortableLess(a.name, b.name); });
    order_.clear();
    for (const Place& place : places_) order_.push_back(place.index);
    return order_;
  }

 private:
  struct Place {
    name_order_parts::SortableName name;
    std::size_t index;
  };
  std::vector<Place> places_;
  std::vector<std::size_t> order_;
};

// The order in which a walk of a drive gives its entries and a snapshot lists them: folders
// depth first, each folder's own entry first, then its files by name, then the entries of its
// subfolders, the subfolder last in the order of names first. Paths are program paths of one
// drive, a folder's ending with a backslash. True when a comes before b; a path does not come
// before itself.
bool WalkOrderLess(std::string_view a, std::string_view b);

}  // namespace driftmark
