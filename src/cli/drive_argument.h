#pragma once

#include <string>

#include "platform/drive.h"
#include "platform/platform.h"

namespace driftmark {

// The drive that a command's DRIVE argument names: a letter ("D:", "D:\", "d", "d:") or the
// path of any file or folder on the drive ("/mnt/data", "."), links resolved. A path on
// another file system mounted inside a drive (one that is not walked with it) names none.
// Throws CommandError naming the argument when there is no such drive.
Drive DriveNamed(Platform& platform, const std::string& argument);

// Throws CommandError naming the drive, its mount point and the reason when it is no longer the
// file system listed or does not answer (it is gone, replaced, or not ready).
void RequireAnswer(Platform& platform, const Drive& drive);

// "D: (/mnt/data)": a drive as messages name it.
std::string DriveText(const Drive& drive);

}  // namespace driftmark
