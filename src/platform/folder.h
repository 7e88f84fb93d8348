#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/records.h"

namespace driftmark {

enum class LookupStatus {
  kFound,
  kMissing,  // no such entry, or a path piece that is no folder
  kUnknown,  // cannot be told: no permission, an I/O error
};

// An open folder. Look-ups and subfolders go through this handle, never through a full
// path from the drive root, so a walk cannot be redirected and has no path length limit.
class Folder {
 public:
  virtual ~Folder() = default;

  // The next name of the listing, in the file system's own order, "." and ".." included.
  // False at the end, and at once when the folder could not be listed.
  virtual bool NextName(std::string& hostName) = 0;

  // The record of one entry of this folder; symbolic links are described, not followed.
  virtual LookupStatus Lookup(std::string_view hostName, DirectoryRecord& record) = 0;

  // The subfolder of that name, or null when it cannot be entered (no folder, a link,
  // no permission); errno then tells why.
  virtual std::unique_ptr<Folder> OpenSubfolder(std::string_view hostName) = 0;
};

}  // namespace driftmark
