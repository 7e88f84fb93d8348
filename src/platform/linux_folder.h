#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/folder.h"

namespace driftmark {

// A folder held by an open file descriptor; listed with getdents64 through a large buffer
// and looked up with statx relative to the descriptor.
class LinuxFolder : public Folder {
 public:
  // Takes ownership of descriptor; listable is false for a handle that can only look up.
  LinuxFolder(int descriptor, bool listable);
  ~LinuxFolder() override;

  // Opens a host path as a folder; null (errno set) when it cannot be.
  static std::unique_ptr<LinuxFolder> Open(const std::string& hostPath);

  bool NextName(std::string& hostName) override;
  LookupStatus Lookup(std::string_view hostName, DirectoryRecord& record) override;
  std::unique_ptr<Folder> OpenSubfolder(std::string_view hostName) override;

 private:
  static std::unique_ptr<LinuxFolder> OpenAt(int parent, const char* name);
  // The device of the folder's own file system: a subfolder on another one is a mount root.
  dev_t Device();

  int descriptor_;
  bool listable_;
  std::optional<dev_t> device_;  // the folder's file system, once asked
  std::unique_ptr<char[]> buffer_;  // only while listing; not zero-filled, getdents64 fills it
  std::size_t offset_ = 0;
  std::size_t filled_ = 0;
  bool listingDone_ = false;
  std::string terminatedName_;  // the name being looked up, with its zero byte; reused
};

}  // namespace driftmark
