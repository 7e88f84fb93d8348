#include "scan/drive_walk.h"

#include <memory>
#include <vector>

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

}  // namespace

std::string FinishedScanningText(const std::string& drivePath, const WalkCounts& counts) {
  return "Finished scanning: " + drivePath + " [" + std::to_string(counts.folders) + " folders, " +
         std::to_string(counts.files) + " files]";
}

WalkCounts WalkDrive(Platform& platform, const std::string& drivePath, WalkVisitor& visitor, ProgressMeter& progress,
                     CancelPoll& poll) {
  WalkCounts counts;
  std::vector<PendingFolder> stack;
  std::shared_ptr<Folder> folder = platform.OpenFolder(drivePath);
  std::string folderPath = WithTrailingSeparator(drivePath);
  visitor.EnterFolder(folderPath, true);
  std::string hostName;
  DirectoryRecord record;
  for (;;) {
    while (folder && folder->NextName(hostName)) {
      if (hostName != "." && hostName != ".." && folder->Lookup(hostName, record) == LookupStatus::kFound) {
        progress.Advance(record.Size());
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
    folder = next.mountRoot ? nullptr : std::shared_ptr<Folder>(next.parent->OpenSubfolder(next.hostName));
    folderPath = next.path + "\\";
    visitor.EnterFolder(folderPath, false);
    if (counts.cancelled) break;
  }
  return counts;
}

}  // namespace driftmark
