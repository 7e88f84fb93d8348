#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "platform/platform.h"

namespace driftmark {

// What --keep prunes: in folder (a program path with its trailing backslash), the files named
// as the program names a drive's snapshots ("Snap Of C on ...") or reports ("Changes Of C on
// ..."), numbered ones included.
struct KeptFiles {
  std::string folder;
  std::string prefix;  // "Snap Of " or "Changes Of "
  char driveLetter = 'C';
  std::size_t keep = 1;
  std::string justWritten;  // the file the command wrote, which is never removed
  bool snapshots = false;   // each goes with its record, and only those of the drive count
};

// Removes all but the newest keep of them (at least one) by their last-write time, the one
// just written always among those kept. Files of other names, other drives' files, folders, unfinished
// files and, for snapshots, those whose third line names another drive or whose record another
// file system, are left alone. A file that cannot be removed is said on err, naming it and the
// reason; the others are still removed.
void RemoveAllButNewest(Platform& platform, const KeptFiles& kept, std::ostream& err);

}  // namespace driftmark
