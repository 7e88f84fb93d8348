/*
 * Packs each entry into one arena string and keeps its handle; a visit sorts indexes by path,
 * skips repeats and cuts each string back into views. Add and ForEach must agree on the LF layout.
 */
#include "report/change_list.h"

#include <string>

#include "platform/name_order.h"

namespace driftmark {

void ChangeList::Add(std::string_view path, std::string_view stored, std::string_view current) {
  std::string entry;
  entry.reserve(path.size() + 2 + stored.size() + current.size());
  entry.append(path).append(1, '\n').append(stored).append(1, '\n').append(current);
  handles_.push_back(entries_.Append(entry));
}

std::string_view ChangeList::PathOf(std::string_view entry) { return entry.substr(0, entry.find('\n')); }

void ChangeList::ForEach(const std::function<void(const ChangeEntry& entry)>& visit) const {
  std::vector<std::size_t> order =
      NameOrder(handles_.size(), [&](std::size_t i) { return PathOf(entries_.View(handles_[i])); });
  std::string_view previous;
  bool first = true;
  for (std::size_t index : order) {
    std::string_view entry = entries_.View(handles_[index]);
    std::string_view path = PathOf(entry);
    // Equal paths sort next to each other, the first added first.
    if (!first && path == previous) continue;
    first = false;
    previous = path;
    // For "p\nS\n", added without a current line, details is "S\n": split is 1, and substr(2) at
    // the very end gives an empty current view.
    std::string_view details = entry.substr(path.size() + 1);
    std::size_t split = details.find('\n');
    visit({.path = path, .stored = details.substr(0, split), .current = details.substr(split + 1)});
  }
}

}  // namespace driftmark
