#include "report/change_list.h"

#include <string>

#include "platform/name_order.h"

namespace driftmark {

void ChangeList::Add(std::string_view path, std::string_view details) {
  std::string pair;
  pair.reserve(path.size() + 1 + details.size());
  pair.append(path).append(1, '\n').append(details);
  handles_.push_back(pairs_.Append(pair));
}

std::string_view ChangeList::PathOf(std::string_view pair) { return pair.substr(0, pair.find('\n')); }

void ChangeList::ForEach(const std::function<void(std::string_view path, std::string_view details)>& visit) const {
  std::vector<std::size_t> order =
      NameOrder(handles_.size(), [&](std::size_t i) { return PathOf(pairs_.View(handles_[i])); });
  std::string_view previous;
  bool first = true;
  for (std::size_t index : order) {
    std::string_view pair = pairs_.View(handles_[index]);
    std::string_view path = PathOf(pair);
    // Equal paths sort next to each other, the first added first.
    if (!first && path == previous) continue;
    first = false;
    previous = path;
    visit(path, pair.substr(path.size() + 1));
  }
}

}  // namespace driftmark
