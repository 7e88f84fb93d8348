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
  // Takes ownership of descriptor. A handle that can only look up is given the error that
  // refused its listing.
  LinuxFolder(int descriptor, std::optional<SystemError> listingError);
  ~LinuxFolder() override;

  // Opens a host path as a folder.
  static Result<std::unique_ptr<Folder>> Open(const std::string& hostPath);

  Result<ListingStep> NextName(std::string& hostName) override;
  LookupStatus Lookup(std::string_view hostName, DirectoryRecord& record) override;
  SystemError LookupError() const override { return lookupError_; }
  std::optional<std::string> LinkTarget(std::string_view hostName) override;
  Result<ContentsRead> ReadContents(std::string_view hostName,
                                    const std::function<void(std::string_view)>& consume) override;
  Result<std::unique_ptr<Folder>> OpenSubfolder(std::string_view hostName) override;
  std::optional<std::uint64_t> MountId() override;

 private:
  static Result<std::unique_ptr<Folder>> OpenAt(int parent, const char* name);
  // The device of the folder's own file system: a subfolder on another one is a mount root.
  dev_t Device();

  int descriptor_;
  std::optional<SystemError> listingError_;  // set once the listing cannot go on
  std::optional<dev_t> device_;  // the folder's file system, once asked
  std::unique_ptr<char[]> buffer_;  // only while listing; not zero-filled, getdents64 fills it
  std::size_t offset_ = 0;
  std::size_t filled_ = 0;
  bool listingDone_ = false;
  std::string terminatedName_;  // the name being looked up, with its zero byte; reused
  SystemError lookupError_;
};

}  // namespace driftmark
