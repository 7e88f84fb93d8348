#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/report_index.h"

namespace driftmark {

// What changed at and below a folder: the entries in it and in every folder below it.
struct ChangeTotals {
  std::uint64_t newFiles = 0;
  std::uint64_t newFolders = 0;
  std::uint64_t modifiedFiles = 0;
  std::uint64_t deletedFiles = 0;
  std::uint64_t deletedFolders = 0;
  std::uint64_t bytesAdded = 0;    // of new files, and of modified files that grew
  std::uint64_t bytesRemoved = 0;  // of deleted files, and of modified files that shrank

  void Add(const ChangeTotals& other);
  std::uint64_t Entries() const { return newFiles + newFolders + modifiedFiles + deletedFiles + deletedFolders; }
};

// What one entry adds to the totals of the folder that holds it.
ChangeTotals TotalsOf(const ReportEntry& entry);

// The folders of a report's paths and of its closing parts as a tree, each with the entries it holds and the totals
// of what changed below it. Folder 0 is above the drive roots ("C:"). Folders, their
// children and their entries lie in a few arrays: a report of millions of entries makes no
// object per entry.
class FolderTree {
 public:
  using Id = std::uint32_t;
  static constexpr Id kRoot = 0;

  // Of the entries that keep holds (all without it); the folders of the closing parts always.
  explicit FolderTree(const ReportIndex& index, const std::function<bool(std::uint64_t entry)>& keep = {});

  std::size_t Size() const { return folders_.size(); }
  Id Parent(Id folder) const { return folders_[folder].parent; }
  // The folder's name as the report writes it (the program's form); "C:" for a drive root.
  std::string_view Name(Id folder) const { return folders_[folder].name; }
  // Its path, with its trailing backslash, as the report writes paths.
  std::string_view Path(Id folder) const { return folders_[folder].path; }
  const ChangeTotals& Totals(Id folder) const { return folders_[folder].totals; }
  // The report's entry of the folder itself (a new or deleted folder), or -1.
  std::int64_t OwnEntry(Id folder) const { return folders_[folder].ownEntry; }
  // The closing part's note on the folder (not read fully, not checked), or -1.
  std::int64_t Note(Id folder) const { return folders_[folder].note; }
  std::span<const Id> Children(Id folder) const;
  // The entries directly in the folder, files and folders, as indexes of the report's entries.
  std::span<const std::uint64_t> Entries(Id folder) const;
  // The folder of a path with its trailing backslash, or -1 where no entry lies in or below it.
  // The tree keeps views of the report's paths: the index must outlive it.
  std::int64_t Find(std::string_view path) const;

 private:
  struct Folder {
    Id parent;
    std::string_view name;
    std::string_view path;
    std::int64_t ownEntry = -1;
    std::int64_t note = -1;  // in ReportIndex::folderNotes
    ChangeTotals totals;
  };

  Id FolderOf(std::string_view path);
  Id Add(Id parent, std::string_view path);
  // entries: (folder, entry) of each entry kept.
  void Link(const std::vector<std::pair<Id, std::uint64_t>>& entries);

  std::vector<Folder> folders_;
  std::unordered_map<std::string_view, Id> byPath_;
  std::vector<std::uint64_t> childStart_;  // children of folder f: children_[childStart_[f] .. childStart_[f + 1])
  std::vector<Id> children_;
  std::vector<std::uint64_t> entryStart_;
  std::vector<std::uint64_t> entries_;
};

}  // namespace driftmark
