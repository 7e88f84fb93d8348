/*
 * Turns a report's flat list of entries into a folder tree held in arrays. The constructor first
 * makes folders on demand, crediting each kept entry to the folder directly holding it, then adds
 * each folder's totals to its parent's, and finally packs children and entries into contiguous
 * ranges. The upward pass relies on parents having lower ids than their children, and the packing
 * needs the complete set of folders, so these steps cannot be reordered.
 */
#include "report/folder_tree.h"

namespace driftmark {
namespace {

// Counts of each of n groups into the start of each group's range, n + 1 long.
template <typename Items, typename GroupOf>
std::vector<std::uint64_t> Starts(const Items& items, GroupOf groupOf, std::size_t groups) {
  // Counting one slot late makes the running sum yield starts: groups 0, 2, 2 of three give 0, 1,
  // 0, 2, then 0, 1, 1, 3, so group 1 is empty.
  std::vector<std::uint64_t> start(groups + 1, 0);
  for (const auto& item : items) ++start[groupOf(item) + 1];
  for (std::size_t i = 1; i <= groups; ++i) start[i] += start[i - 1];
  return start;
}

}  // namespace

// A field left out here would stay zero in every folder's totals.
void ChangeTotals::Add(const ChangeTotals& other) {
  newFiles += other.newFiles;
  newFolders += other.newFolders;
  modifiedFiles += other.modifiedFiles;
  deletedFiles += other.deletedFiles;
  deletedFolders += other.deletedFolders;
  bytesAdded += other.bytesAdded;
  bytesRemoved += other.bytesRemoved;
}

ChangeTotals TotalsOf(const ReportEntry& entry) {
  ChangeTotals totals;
  switch (entry.kind) {
    case ChangeKind::kNew:
      ++(entry.folder ? totals.newFolders : totals.newFiles);
      if (entry.after.sizeKnown) totals.bytesAdded = entry.after.size;
      break;
    case ChangeKind::kDeleted:
      ++(entry.folder ? totals.deletedFolders : totals.deletedFiles);
      if (entry.before.sizeKnown) totals.bytesRemoved = entry.before.size;
      break;
    case ChangeKind::kModified:
      ++totals.modifiedFiles;
      // With either size unknown the file still counts as modified but adds no bytes; otherwise
      // only the difference counts, so 512 to 700 adds 188.
      if (!entry.before.sizeKnown || !entry.after.sizeKnown) break;
      if (entry.after.size > entry.before.size) totals.bytesAdded = entry.after.size - entry.before.size;
      if (entry.after.size < entry.before.size) totals.bytesRemoved = entry.before.size - entry.after.size;
      break;
  }
  return totals;
}

FolderTree::FolderTree(const ReportIndex& index, const std::function<bool(std::uint64_t entry)>& keep) {
  // The root must take index 0, which is kRoot; it has no key in byPath_.
  folders_.push_back({kRoot, {}, {}, -1, -1, {}});
  std::vector<std::pair<Id, std::uint64_t>> kept;
  for (std::uint64_t i = 0; i < index.entries.size(); ++i) {
    if (keep && !keep(i)) continue;
    const ReportEntry& entry = index.entries[i];
    std::string_view path = index.PathOf(entry);
    if (entry.folder) {
      // This reference must not be used after the next FolderOf call, which may grow folders_ and
      // move its elements.
      Folder& own = folders_[FolderOf(path)];
      if (own.ownEntry < 0) own.ownEntry = static_cast<std::int64_t>(i);
    }
    // A folder's entry counts in its parent, not in itself.
    Id holder = FolderOf(SplitPath(path).folder);
    folders_[holder].totals.Add(TotalsOf(entry));
    kept.emplace_back(holder, i);
  }
  // A note of a file (one whose bytes could not be compared) is its folder's: a file is no
  // folder of the tree.
  for (std::size_t i = 0; i < index.folderNotes.size(); ++i) {
    std::string_view path = index.folderNotes[i].path;
    Folder& noted = folders_[FolderOf(path.ends_with('\\') ? path : SplitPath(path).folder)];
    if (noted.note < 0) noted.note = static_cast<std::int64_t>(i);
  }
  // A folder is made after its parent: from the last, each one's totals go up one level.
  for (std::size_t id = folders_.size() - 1; id > 0; --id) folders_[folders_[id].parent].totals.Add(folders_[id].totals);
  Link(kept);
}

FolderTree::Id FolderTree::FolderOf(std::string_view path) {
  // Up to the nearest folder known, then down again making the ones missing: a path may be
  // thousands of levels deep.
  std::vector<std::string_view> missing;
  Id known = kRoot;
  for (std::string_view at = path; !at.empty(); at = SplitPath(at).folder) {
    auto found = byPath_.find(at);
    if (found != byPath_.end()) {
      known = found->second;
      break;
    }
    missing.push_back(at);
  }
  // The deepest path was pushed first, so going backwards makes each parent before its child.
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) known = Add(known, *at);
  return known;
}

FolderTree::Id FolderTree::Add(Id parent, std::string_view path) {
  Id id = static_cast<Id>(folders_.size());
  folders_.push_back({parent, SplitPath(path).name, path, -1, -1, {}});
  byPath_.emplace(path, id);
  return id;
}

void FolderTree::Link(const std::vector<std::pair<Id, std::uint64_t>>& entries) {
  // The root is left out because its parent field names itself, which would make it its own child.
  std::span<const Folder> below(folders_.data() + 1, folders_.size() - 1);
  childStart_ = Starts(below, [](const Folder& folder) { return folder.parent; }, folders_.size());
  children_.resize(below.size());
  // These cursors advance as slots fill, while childStart_ keeps the range bounds.
  std::vector<std::uint64_t> next(childStart_.begin(), childStart_.end() - 1);
  for (std::size_t id = 1; id < folders_.size(); ++id) children_[next[folders_[id].parent]++] = static_cast<Id>(id);

  entryStart_ = Starts(entries, [](const auto& pair) { return pair.first; }, folders_.size());
  entries_.resize(entries.size());
  next.assign(entryStart_.begin(), entryStart_.end() - 1);
  // Filling in input order keeps a folder's entries in report order.
  for (const auto& [folder, entry] : entries) entries_[next[folder]++] = entry;
}

std::span<const FolderTree::Id> FolderTree::Children(Id folder) const {
  return {children_.data() + childStart_[folder], childStart_[folder + 1] - childStart_[folder]};
}

std::span<const std::uint64_t> FolderTree::Entries(Id folder) const {
  return {entries_.data() + entryStart_[folder], entryStart_[folder + 1] - entryStart_[folder]};
}

std::int64_t FolderTree::Find(std::string_view path) const {
  if (path.empty()) return kRoot;
  auto found = byPath_.find(path);
  // The wider signed result keeps -1 distinct from every Id.
  return found == byPath_.end() ? std::int64_t{-1} : std::int64_t{found->second};
}

}  // namespace driftmark
