#include "scan/path_resolver.h"

#include <algorithm>

#include "platform/name_mapping.h"
#include "platform/program_path.h"
#include "scan/file_digest.h"

namespace driftmark {

PathResolver::PathResolver(Platform& platform) : platform_(platform) {}

PathResolver::~PathResolver() = default;

LookupStatus PathResolver::Lookup(std::string_view path, DirectoryRecord& record) {
  LookupStatus status = EnterParent(path, hostLeaf_);
  if (status != LookupStatus::kFound) return status;
  if (!hostLeaf_.empty()) return LookupExact(hostLeaf_, record);
  // The root has no name in a parent: its own fields are those of "." in it.
  DirectoryRecord itself;
  bool told = chain_.back().folder->Lookup(".", itself) == LookupStatus::kFound;
  record = DirectoryRecord();
  record.attributes = kDirectory;
  if (told) record.deep = itself.deep;
  return status;
}

std::optional<std::string> PathResolver::LinkTarget(std::string_view path) {
  if (EnterParent(path, hostLeaf_) != LookupStatus::kFound || hostLeaf_.empty()) return std::nullopt;
  return chain_.back().folder->LinkTarget(hostLeaf_);
}

std::optional<std::string> PathResolver::Contents(std::string_view path, DigestKind kind) {
  if (EnterParent(path, hostLeaf_) != LookupStatus::kFound || hostLeaf_.empty()) return std::nullopt;
  return FileDigest(*chain_.back().folder, hostLeaf_, kind);
}

// The drive root itself has no name: hostLeaf is empty then.
LookupStatus PathResolver::EnterParent(std::string_view path, std::string& hostLeaf) {
  hostLeaf.clear();
  if (!StartsWithDriveRoot(path)) return LookupStatus::kMissing;
  std::string_view root = path.substr(0, 3);
  SplitPieces(path.substr(3), '\\', pieces_);
  if (pieces_.empty()) return EnterFolders(root, pieces_);
  std::string_view leaf = pieces_.back();
  pieces_.pop_back();
  LookupStatus status = EnterFolders(root, pieces_);
  if (status != LookupStatus::kFound) return status;
  // A piece that is no plain name would lead the look-up out of its folder: it names nothing.
  hostLeaf = HostName(leaf);
  return IsPlainName(hostLeaf) ? LookupStatus::kFound : LookupStatus::kMissing;
}

LookupStatus PathResolver::EnterFolders(std::string_view root, const std::vector<std::string_view>& pieces) {
  if (chain_.empty() || chain_.front().name != root) {
    chain_.clear();
    failedPiece_.clear();
    Result<std::unique_ptr<Folder>> rootFolder = platform_.OpenDriveRoot(std::string(root));
    if (!rootFolder) return LookupStatus::kUnknown;
    chain_.push_back({std::string(root), std::move(*rootFolder)});
  }
  std::size_t kept = 0;
  while (kept < pieces.size() && kept + 1 < chain_.size() && chain_[kept + 1].name == pieces[kept]) ++kept;
  // A failure is kept only for the paths that follow through the same piece.
  if (kept + 1 < chain_.size() || kept == pieces.size()) failedPiece_.clear();
  chain_.resize(kept + 1);
  if (!chain_.back().folder) {
    LookupStatus status = Reopen(root, pieces, kept);
    if (status != LookupStatus::kFound) return status;
  }
  for (std::size_t i = kept; i < pieces.size(); ++i) {
    LookupStatus status = OpenNext(pieces[i]);
    if (status != LookupStatus::kFound) return status;
  }
  return LookupStatus::kFound;
}

// Opens one more folder at the end of the chain. When it cannot be, the answer is kept for the
// paths that follow, such as the other files of a deleted folder.
LookupStatus PathResolver::OpenNext(std::string_view piece) {
  if (!failedPiece_.empty() && failedPiece_ == piece) return failedStatus_;
  LookupStatus status = EnterSubfolder(piece);
  if (status == LookupStatus::kFound) {
    failedPiece_.clear();
  } else {
    failedPiece_ = piece;
    failedStatus_ = status;
  }
  return status;
}

// The root of another file system, mounted there since the snapshot, holds none of the
// drive's files: what lies below it cannot be told, as the walks never enter it.
LookupStatus PathResolver::EnterSubfolder(std::string_view piece) {
  std::string hostName = HostName(piece);
  if (!IsPlainName(hostName)) return LookupStatus::kMissing;
  Folder& parent = *chain_.back().folder;
  DirectoryRecord record;
  LookupStatus status = LookupExact(hostName, record);
  if (status != LookupStatus::kFound) return status;
  if (!record.IsDirectory()) return LookupStatus::kMissing;
  if (record.mountRoot) {
    NoteMountRoot(piece);
    return LookupStatus::kUnknown;
  }
  Result<std::unique_ptr<Folder>> folder = parent.OpenSubfolder(hostName);
  if (!folder && folder.Error().OutOfDescriptors() && ReleaseAncestors()) folder = parent.OpenSubfolder(hostName);
  // Gone or replaced since the look-up, or there but closed to us.
  if (!folder && folder.Error().Missing()) return LookupStatus::kMissing;
  if (!folder) {
    NoteNotEntered(piece, folder.Error());
    return LookupStatus::kUnknown;
  }
  chain_.push_back({std::string(piece), std::move(*folder)});
  return LookupStatus::kFound;
}

// A file system that folds case finds "a.txt" for "A.txt": a file renamed in case would be
// neither gone nor new. Most folders never fold, which one look-up of a name found there by
// its other case tells; only where they may is the listing read, once per folder.
LookupStatus PathResolver::LookupExact(const std::string& hostName, DirectoryRecord& record) {
  Level& level = chain_.back();
  LookupStatus status = level.folder->Lookup(hostName, record);
  if (status != LookupStatus::kFound || !MayFoldCase(level, hostName) || ListingHolds(level, hostName)) return status;
  return LookupStatus::kMissing;
}

// A name without ASCII letters tells nothing of the folder: it is checked in the listing
// where it may have a case at all (bytes past ASCII), and the folder stays untold.
bool PathResolver::MayFoldCase(Level& level, const std::string& hostName) {
  if (level.folding != Folding::kUntold) return level.folding == Folding::kMaybe;
  std::string otherCase = hostName;
  for (char& c : otherCase)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (otherCase == hostName)
    return std::any_of(hostName.begin(), hostName.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  DirectoryRecord found;
  level.folding = level.folder->Lookup(otherCase, found) == LookupStatus::kMissing ? Folding::kNo : Folding::kMaybe;
  return level.folding == Folding::kMaybe;
}

bool PathResolver::ListingHolds(Level& level, const std::string& hostName) {
  Listing& listing = level.listing;
  if (!listing.read) {
    listing.read = true;
    std::string name;
    for (;;) {
      Result<ListingStep> step = level.folder->NextName(name);
      if (!step) {
        listing.names.clear();
        break;
      }
      if (*step == ListingStep::kEnd) {
        listing.whole = true;
        break;
      }
      listing.names.insert(name);
    }
  }
  return !listing.whole || listing.names.contains(hostName);
}

std::string PathResolver::PathBelowChain(std::string_view piece) const {
  std::string path;
  for (const Level& level : chain_) {
    path += level.name;
    if (path.back() != '\\') path += '\\';
  }
  return path.append(piece).append(1, '\\');
}

// Each root is named once, however many look-ups meet it.
void PathResolver::NoteMountRoot(std::string_view piece) {
  std::string path = PathBelowChain(piece);
  if (std::find(mountRootsMet_.begin(), mountRootsMet_.end(), path) == mountRootsMet_.end())
    mountRootsMet_.push_back(std::move(path));
}

// The same of a folder that could not be entered.
void PathResolver::NoteNotEntered(std::string_view piece, SystemError error) {
  std::string path = PathBelowChain(piece);
  auto met = [&](const UnreadFolder& folder) { return folder.path == path; };
  if (std::none_of(notEnteredMet_.begin(), notEnteredMet_.end(), met)) notEnteredMet_.push_back({std::move(path), error});
}

// Out of descriptors: the folders above the end of the chain are closed, and opened again
// from the drive root when a path needs them. Whether there was any to close.
bool PathResolver::ReleaseAncestors() {
  bool released = false;
  for (std::size_t i = 0; i + 1 < chain_.size(); ++i)
    if (chain_[i].folder) {
      chain_[i].folder.reset();
      released = true;
    }
  return released;
}

LookupStatus PathResolver::Reopen(std::string_view root, const std::vector<std::string_view>& pieces, std::size_t count) {
  std::string path(root);
  for (std::size_t i = 0; i < count; ++i) path.append(pieces[i]).append(1, '\\');
  Result<std::unique_ptr<Folder>> folder = platform_.OpenFolder(path);
  if (!folder) return folder.Error().Missing() ? LookupStatus::kMissing : LookupStatus::kUnknown;
  chain_.back().folder = std::move(*folder);
  return LookupStatus::kFound;
}

}  // namespace driftmark
