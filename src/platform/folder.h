#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/records.h"
#include "platform/result.h"

namespace driftmark {

enum class LookupStatus {
  kFound,
  kMissing,  // no such entry, or a path piece that is no folder
  kUnknown,  // cannot be told: no permission, an I/O error
};

// What a step of a listing gives when it does not fail.
enum class ListingStep {
  kName,  // the next name
  kEnd,   // the listing is done
};

// How a read of a file's contents from its start to its end came out.
enum class ContentsRead {
  kWhole,       // every byte, with the file's size and times the same after as before
  kChanged,     // its size or times changed while it was read: the bytes given are no one state of it
  kNotRegular,  // the entry of that name is no regular file (any more)
};

// An open folder. Look-ups and subfolders go through this handle, never through a full
// path from the drive root, so a walk cannot be redirected and has no path length limit.
//
// Threads: OpenSubfolder and MountId may be called from several threads at once on one
// folder (the read-ahead's threads open the subfolders of one parent side by side, while the
// walk may open another of them). The listing and the look-ups (NextName, Lookup and
// LookupError, which tells of the last Lookup) belong to one thread at a time.
class Folder {
 public:
  virtual ~Folder() = default;

  // The next name of the listing into hostName, in the file system's own order, "." and ".."
  // included; or the end of the listing. An error when the listing breaks off, and at the
  // first step when the folder cannot be listed at all (it can only be passed through).
  virtual Result<ListingStep> NextName(std::string& hostName) = 0;

  // The record of one entry of this folder; symbolic links are described, not followed.
  virtual LookupStatus Lookup(std::string_view hostName, DirectoryRecord& record) = 0;
  // Why the last Lookup that answered kUnknown could not tell: the system's error.
  virtual SystemError LookupError() const = 0;

  // The target of the symbolic link of that name, as its bytes stand; none where it is no
  // link or cannot be read. Any thread may ask, beside the listing and the look-ups.
  virtual std::optional<std::string> LinkTarget(std::string_view) { return std::nullopt; }

  // Reads the regular file of that name from its start to its end, giving its bytes to consume
  // in turn, and keeps them out of the page cache once given, so that reading a whole disk
  // leaves the cache to what the machine was doing. Links are not followed; no access time is
  // changed where the system allows it. Any thread may ask, beside the listing and the look-ups.
  virtual Result<ContentsRead> ReadContents(std::string_view, const std::function<void(std::string_view)>&) {
    return SystemError{ENOTSUP};
  }

  // The subfolder of that name, or why it cannot be entered (no folder, a link, no permission,
  // no descriptor left).
  virtual Result<std::unique_ptr<Folder>> OpenSubfolder(std::string_view hostName) = 0;

  // The system's number for the mount that the folder was opened on, as the mount table
  // numbers mounts; null where the system does not tell.
  virtual std::optional<std::uint64_t> MountId() { return std::nullopt; }
};

}  // namespace driftmark
