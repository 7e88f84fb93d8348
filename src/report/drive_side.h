#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_times.h"
#include "platform/platform.h"
#include "report/snapshot_comparison.h"
#include "scan/path_resolver.h"

namespace driftmark {

// The folders whose listings failed in the walk for new files. A file of one of them is
// neither new nor deleted: what the listing did not give cannot be told.
class UnreadFolderSet {
 public:
  void Add(std::string_view folderPath) { paths_.emplace(folderPath); }
  bool HoldsFile(std::string_view path) const {
    if (paths_.empty() || path.ends_with('\\')) return false;
    return paths_.contains(path.substr(0, path.rfind('\\') + 1));
  }
  bool Holds(std::string_view folderPath) const { return paths_.contains(folderPath); }

 private:
  std::set<std::string, std::less<>> paths_;
};

// The drive as it is now, for Find Changes: the walk feeds the packed details of what it
// lists, and an entry that it does not give is looked up. A file of a folder that the walk
// could not read fully cannot be told gone.
class DriveSide : public PresentSide {
 public:
  explicit DriveSide(Platform& platform) : resolver_(platform) {}

  void FolderNotReadFully(const std::string& folderPath) override { unread_.Add(folderPath); }

  Presence Look(std::string_view path, bool asFolder, std::optional<std::string_view> fed,
                std::string_view& details) override;
  // Looked up afresh, as the walk keeps no deep fields. Bytes are read where the record holds
  // their digest, with its kind of digest.
  std::optional<DeepFields> DeepFieldsOf(std::string_view path, std::optional<DigestKind> contents) override;
  // The report looks a modified file up again when it writes its entry.
  bool KeepsCurrentDetails() const override { return false; }

  const UnreadFolderSet& Unread() const { return unread_; }
  // What the look-ups could not tell, in the order first met.
  const std::vector<std::string>& MountRootsMet() const { return resolver_.MountRootsMet(); }
  const std::vector<UnreadFolder>& FoldersNotEnteredMet() const { return resolver_.FoldersNotEnteredMet(); }

 private:
  LookupStatus Lookup(std::string_view path, std::optional<std::string_view> fed);

  PathResolver resolver_;
  UnreadFolderSet unread_;
  DirectoryRecord record_;
  std::string described_;  // record_'s details line
  LocalTimes localTimes_;
};

}  // namespace driftmark
