#pragma once

#include <string>
#include <string_view>

namespace driftmark {

// Names are ordered case-insensitively in the user's locale; names that compare equal
// there are ordered by their exact bytes, so that two names differing only in case are
// both kept. A key is computed once per name so that sorting a large folder stays cheap.
std::string SortKey(std::string_view name);

// Orders two (key, name) pairs as described above.
inline bool SortsBefore(std::string_view keyA, std::string_view nameA, std::string_view keyB, std::string_view nameB) {
  int byKey = keyA.compare(keyB);
  return byKey != 0 ? byKey < 0 : nameA < nameB;
}

// The same order, by comparing two names without keys: the cheaper way to sort a list of
// names that is sorted only once.
bool NameLess(std::string_view a, std::string_view b);

// A name made ready for many comparisons, as a sort makes them: whether it may be ordered by
// a table instead of the collator is found once.
struct SortableName {
  std::string_view name;
  bool ranked;
};
SortableName Sortable(std::string_view name);
bool SortableLess(const SortableName& a, const SortableName& b);

}  // namespace driftmark
