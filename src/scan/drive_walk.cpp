#include "scan/drive_walk.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/io_error.h"
#include "platform/program_path.h"

namespace driftmark {
namespace {

// A folder still to visit: its parent stays open so that it is entered through the parent's
// handle, never through a path that something could have redirected meanwhile.
struct PendingFolder {
  std::shared_ptr<Folder> parent;
  std::string hostName;
  std::string path;  // without trailing backslash
  bool mountRoot = false;
};

bool FailedForWantOfDescriptors(const Result<std::unique_ptr<Folder>>& folder) {
  return !folder && folder.Error().OutOfDescriptors();
}

// A listing refused for want of permission (the folder closed to us by its owner's choice),
// or that of a folder deleted or replaced by a link while it was walked: passed by, as a
// folder that cannot be opened or is gone before it is, never an error of the folder.
bool IsPassedBy(SystemError error) {
  return error.number == EACCES || error.number == EPERM || error.number == ELOOP || error.Missing();
}

// A folder that could not be opened for want of descriptors would be recorded without its
// contents, and its files would later look new or deleted: the walk stops instead. Any other
// folder that cannot be opened is there without its contents (null), and where the system
// failed to read it (an I/O error, a damaged inode) it is noted as a folder not read fully.
std::shared_ptr<Folder> Checked(Result<std::unique_ptr<Folder>> folder, const std::string& folderPath,
                                WalkCounts& counts) {
  if (FailedForWantOfDescriptors(folder)) throw IoError(folderPath, folder.Error());
  if (folder) return std::move(*folder);
  if (!IsPassedBy(folder.Error())) counts.unreadFolders.push_back({folderPath, folder.Error()});
  return nullptr;
}

// Opens the folder to visit next through its parent. When descriptors run short, every
// folder still to visit gives up its parent's handle, and is opened from the drive root
// (piece by piece, no link followed) when its turn comes.
std::shared_ptr<Folder> OpenPending(Platform& platform, PendingFolder& next, std::vector<PendingFolder>& stack,
                                    WalkCounts& counts) {
  std::string folderPath = next.path + "\\";
  if (next.mountRoot) return nullptr;
  Result<std::unique_ptr<Folder>> folder =
      next.parent ? next.parent->OpenSubfolder(next.hostName) : platform.OpenFolder(folderPath);
  if (!FailedForWantOfDescriptors(folder)) return Checked(std::move(folder), folderPath, counts);
  next.parent.reset();
  for (PendingFolder& pending : stack) pending.parent.reset();
  return Checked(platform.OpenFolder(folderPath), folderPath, counts);
}

// Whether the listing gave a name. One that fails ends its folder too, but as an error of the
// folder, noted with the entries listed until then standing: a damaged folder must not pass
// for one that holds only what could be read of it.
bool ListedName(Folder& folder, const std::string& folderPath, std::string& hostName, WalkCounts& counts) {
  Result<ListingStep> step = folder.NextName(hostName);
  if (step) return *step == ListingStep::kName;
  if (!IsPassedBy(step.Error())) counts.unreadFolders.push_back({folderPath, step.Error()});
  return false;
}

}  // namespace

WalkCounts WalkDrive(Platform& platform, const std::string& drivePath, WalkVisitor& visitor, ProgressMeter& progress,
                     CancelPoll& poll) {
  WalkCounts counts;
  std::vector<PendingFolder> stack;
  std::string folderPath = WithTrailingSeparator(drivePath);
  std::shared_ptr<Folder> folder = Checked(platform.OpenFolder(drivePath), folderPath, counts);
  visitor.EnterFolder(folderPath, true);
  std::string hostName;
  DirectoryRecord record;
  for (;;) {
    while (folder && ListedName(*folder, folderPath, hostName, counts)) {
      if (hostName != "." && hostName != ".." && folder->Lookup(hostName, record) == LookupStatus::kFound) {
        progress.Advance(record.allocatedBytes);
        if (record.IsDirectory()) {
          stack.push_back({folder, hostName, folderPath + record.name, record.mountRoot});
          ++counts.folders;
        } else {
          visitor.VisitFile(folderPath, record);
          ++counts.files;
        }
      }
      if (poll.Cancelled()) counts.cancelled = true;
    }
    visitor.EndFolder(folderPath);
    if (stack.empty()) break;
    PendingFolder next = std::move(stack.back());
    stack.pop_back();
    folder.reset();
    folder = OpenPending(platform, next, stack, counts);
    folderPath = next.path + "\\";
    visitor.EnterFolder(folderPath, false);
    if (counts.cancelled) break;
  }
  return counts;
}

}  // namespace driftmark
