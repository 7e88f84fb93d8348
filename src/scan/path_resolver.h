#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/digest.h"
#include "platform/platform.h"
#include "scan/drive_walk.h"

namespace driftmark {

// Looks up program paths one after another through open folder handles: the folders of the
// last path looked up stay open, and only the pieces in which the next path differs are
// opened, so that a snapshot's files, listed folder by folder, cost one look-up each. Links
// are never followed and a path of any length works; when descriptors run short, the folders
// above the last one are closed and opened again from the drive root where needed.
class PathResolver {
 public:
  explicit PathResolver(Platform& platform);
  ~PathResolver();

  // The record of the entry that a path names; a trailing backslash makes no difference, the
  // caller tells folders by the record. An entry is found only by its exact bytes, as its
  // folder lists it, also where the file system finds names whatever their case. kMissing: no such entry, or a piece on the way is no
  // folder (a file, a link) or does not exist, or the path is no drive path at all. kUnknown:
  // it cannot be told (a folder on the way cannot be entered or is the root of another file
  // system, an I/O error). Throws IoError naming the drive where its root lies on another
  // device than the drive listed (Platform::OpenDriveRoot).
  LookupStatus Lookup(std::string_view path, DirectoryRecord& record);

  // The target of the link that a path names, through the same folders as Lookup; none where
  // it is no link or cannot be read.
  std::optional<std::string> LinkTarget(std::string_view path);

  // What a deep line records of the bytes of the regular file that a path names (FileDigest);
  // none where the folders above it cannot be entered.
  std::optional<std::string> Contents(std::string_view path, DigestKind kind);

  // The folders (program paths, with their trailing backslash) that look-ups found to be the
  // root of another file system, in the order first met: what lies below them was not told.
  const std::vector<std::string>& MountRootsMet() const { return mountRootsMet_; }
  // The folders that look-ups found there but could not enter (permission refused, an I/O
  // error), with the reason, in the order first met: what lies below them was not told.
  const std::vector<UnreadFolder>& FoldersNotEnteredMet() const { return notEnteredMet_; }

 private:
  // Whether a folder's look-ups may find a name by another case of its letters, as on a file
  // system that folds case (exFAT, FAT, NTFS): told at the first name found there.
  enum class Folding { kUntold, kNo, kMaybe };

  // The names that a folder's listing holds, read once where a look-up must be checked.
  struct Listing {
    bool read = false;
    bool whole = false;  // false where the listing failed: the look-ups' answers stand then
    std::unordered_set<std::string> names;
  };

  struct Level {
    Level(std::string levelName = {}, std::unique_ptr<Folder> levelFolder = nullptr)
        : name(std::move(levelName)), folder(std::move(levelFolder)) {}

    std::string name;  // "X:\" for the drive root, else the piece in the program's form
    std::unique_ptr<Folder> folder;  // null once released for want of descriptors
    Folding folding = Folding::kUntold;
    Listing listing;
  };

  // Makes chain_ the drive root followed by the folders named by pieces; kFound when all
  // of them are open.
  LookupStatus EnterFolders(std::string_view root, const std::vector<std::string_view>& pieces);
  // Enters the folders above the entry that a path names, and gives its name into hostLeaf.
  LookupStatus EnterParent(std::string_view path, std::string& hostLeaf);
  LookupStatus OpenNext(std::string_view piece);
  LookupStatus EnterSubfolder(std::string_view piece);
  // The look-up of a host name in the folder at the end of the chain, found only where its
  // listing holds the name's exact bytes.
  LookupStatus LookupExact(const std::string& hostName, DirectoryRecord& record);
  bool MayFoldCase(Level& level, const std::string& hostName);
  bool ListingHolds(Level& level, const std::string& hostName);
  bool ReleaseAncestors();
  // Opens the end of the chain, whose handle was released, again: the drive root followed
  // by the first count pieces.
  LookupStatus Reopen(std::string_view root, const std::vector<std::string_view>& pieces, std::size_t count);
  // The program path of a folder below the end of the chain.
  std::string PathBelowChain(std::string_view piece) const;
  void NoteMountRoot(std::string_view piece);
  void NoteNotEntered(std::string_view piece, SystemError error);

  Platform& platform_;
  std::vector<Level> chain_;
  // A piece that could not be opened below the end of the chain, and why.
  std::string failedPiece_;
  LookupStatus failedStatus_ = LookupStatus::kFound;
  std::vector<std::string_view> pieces_;
  std::string hostLeaf_;
  std::vector<std::string> mountRootsMet_;
  std::vector<UnreadFolder> notEnteredMet_;
};

}  // namespace driftmark
