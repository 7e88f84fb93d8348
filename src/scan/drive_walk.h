#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/cancel_poll.h"
#include "scan/progress.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

// What a walk of a drive does with what it finds; the snapshot and the current-state index
// are its two consumers, so both see the same folders and files.
class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // The walk enters a folder (the root first); its path ends with a backslash. Its handle is
  // null where it cannot be opened or is another file system's root. Its own deep fields are
  // those its parent's listing found (the root's, its handle's; none where it has no handle).
  virtual void EnterFolder(const std::string& folderPath, bool isRoot, const std::shared_ptr<Folder>& folder,
                           const DeepFields& deep) = 0;
  // A file (anything but a folder, links included) of the folder being listed.
  virtual void VisitFile(const std::string& folderPath, const DirectoryRecord& record) = 0;
  // The listing of the folder entered last has ended; it was not read fully where it could not
  // be opened or its listing failed (it is among the walk's unread folders then).
  virtual void EndFolder(const std::string& folderPath, bool readFully) = 0;
  // Whether a link's record given to VisitFile carries its target: read only where asked for.
  virtual bool WantsLinkTargets() const { return false; }
};

// A folder that could not be opened or listed to its end (an I/O error, a damaged folder,
// permission refused, a folder moved or removed while the drive was walked): the walk went
// on with the rest of the drive, without what the listing did not give.
struct UnreadFolder {
  std::string path;  // with its trailing backslash
  SystemError error;
};

struct WalkCounts {
  std::int64_t folders = 1;  // the root included
  std::int64_t files = 0;
  bool cancelled = false;
  std::vector<UnreadFolder> unreadFolders;  // in walk order
};

// Walks the drive depth first, a folder's files listed before its subfolders are entered: the
// subfolder last by name (in the order of a folder's files) is entered next,
// so that the folders of one tree come in one order whatever order the file system lists
// them in. Every entry adds
// what it takes on the disk to the progress, which so moves with the drive's used bytes even
// past sparse or compressed files, and is followed by a poll; a cancel ends the walk once the
// current folder is done and the next one entered. Links are described, never followed;
// the root of another file system and a folder that cannot be opened are entered but not
// listed; an entry gone before its look-up is left out. A folder that cannot be opened, and
// a listing or a look-up in it that fails, whatever the reason (permission refused, a folder
// moved or removed meanwhile, an I/O error), is no empty folder nor the end of its listing:
// the folder is noted among the unread ones with the reason, and the walk goes on. A folder
// that cannot be opened for
// want of file descriptors, even once every folder held for later is closed, ends the walk
// with IoError naming it; so does a drive root that lies on another device than the drive
// listed (Platform::OpenDriveRoot). Threads that read folders ahead, where the platform
// gives them, only speed the walk: the walk waits for none of them without polling, and
// goes on alone where the system gives no thread. An entry that a rule leaves out is passed
// by: a file is not visited, a folder not entered (nor counted, nor read ahead).
WalkCounts WalkDrive(Platform& platform, const std::string& drivePath, WalkVisitor& visitor, ProgressMeter& progress,
                     CancelPoll& poll, const IgnoreRules& rules);

}  // namespace driftmark
