#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/folder_tree.h"
#include "report/likely_moves.h"
#include "report/report_index.h"

namespace driftmark {

// How the viewer shows an entry: a deleted and a new file paired as a likely move are shown
// as moved (or renamed) at both places.
enum class ShownKind : std::uint8_t { kNew, kModified, kDeleted, kMoved };

// Which entries are shown: of the kinds ticked, and whose path holds the pattern (letters of
// either case alike); an empty pattern holds every path.
struct EntryFilter {
  bool kinds[4] = {true, true, true, true};  // by ShownKind
  std::string pattern;
};

// A report read back, its likely moves, and the folder tree of the entries a filter keeps.
class ChangeView {
 public:
  explicit ChangeView(ReportIndex index);

  const ReportIndex& Index() const { return index_; }
  const FolderTree& Tree() const { return *tree_; }
  ShownKind KindOf(std::uint64_t entry) const;
  // The other entry of a likely move, or -1.
  std::int64_t PartnerOf(std::uint64_t entry) const { return partner_[entry]; }
  // Whether a paired entry is a rename (the same folder) rather than a move.
  bool Renamed(std::uint64_t entry) const;

  // Rebuilds the tree of the entries that the filter keeps.
  void Apply(const EntryFilter& filter);
  // How many entries of a kind the filter keeps; a move counts once.
  std::uint64_t Shown(ShownKind kind) const { return shown_[static_cast<int>(kind)]; }
  bool Keeps(const EntryFilter& filter, std::uint64_t entry) const;

 private:
  ReportIndex index_;
  std::vector<std::int64_t> partner_;
  std::unique_ptr<FolderTree> tree_;
  std::uint64_t shown_[4] = {};
};

}  // namespace driftmark
