#pragma once

#include <ostream>

#include "platform/platform.h"

namespace driftmark {

// One line per drive, its fields separated by tabs: the letter ("C:"), the mount point, the
// file system, the kind (fixed, removable, remote, cd-rom), and the used and free bytes ("-"
// each when the drive does not answer). A tab, line feed or backslash in a mount point is
// written as \011, \012 or \134, as /proc/mounts writes them.
void ListDrives(Platform& platform, std::ostream& out);

}  // namespace driftmark
