/*
 * Joins a report with its likely moves and keeps a folder tree of the entries that pass a filter.
 * Pairs are found once, at construction; each Apply then builds a new tree and recounts what is
 * shown, so references into the old tree end there.
 */
#include "viewer/change_view.h"

#include <algorithm>
#include <cctype>

namespace driftmark {
namespace {

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
// non-ASCII letters can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool HoldsIgnoringCase(std::string_view text, std::string_view pattern) {
  auto found = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                           [](char a, char b) { return Lower(a) == Lower(b); });
  return found != text.end() || pattern.empty();
}

}  // namespace

// partner_ can be sized from index_ because index_ is declared first and so is already filled.
ChangeView::ChangeView(ReportIndex index) : index_(std::move(index)), partner_(index_.entries.size(), -1) {
  for (const LikelyMove& move : FindLikelyMoves(index_)) {
    partner_[move.deleted] = static_cast<std::int64_t>(move.added);
    partner_[move.added] = static_cast<std::int64_t>(move.deleted);
  }
  Apply({});
}

ShownKind ChangeView::KindOf(std::uint64_t entry) const {
  if (partner_[entry] >= 0) return ShownKind::kMoved;
  // The cast relies on ChangeKind numbering its values as ShownKind does its first three.
  return static_cast<ShownKind>(index_.entries[entry].kind);
}

bool ChangeView::Renamed(std::uint64_t entry) const {
  std::int64_t partner = partner_[entry];
  if (partner < 0) return false;
  return SplitPath(index_.PathOf(index_.entries[entry])).folder ==
         SplitPath(index_.PathOf(index_.entries[static_cast<std::uint64_t>(partner)])).folder;
}

bool ChangeView::Keeps(const EntryFilter& filter, std::uint64_t entry) const {
  return filter.kinds[static_cast<int>(KindOf(entry))] &&
         HoldsIgnoringCase(index_.PathOf(index_.entries[entry]), filter.pattern);
}

void ChangeView::Apply(const EntryFilter& filter) {
  std::fill(std::begin(shown_), std::end(shown_), 0);
  tree_ = std::make_unique<FolderTree>(index_, [&](std::uint64_t entry) {
    if (!Keeps(filter, entry)) return false;
    ShownKind kind = KindOf(entry);
    // Both entries of a pair can be kept; counting only the new one makes that 1 move, not 2.
    if (kind != ShownKind::kMoved || index_.entries[entry].kind == ChangeKind::kNew) ++shown_[static_cast<int>(kind)];
    return true;
  });
}

}  // namespace driftmark
