#pragma once

#include <ostream>
#include <string>

#include "platform/drive.h"
#include "platform/platform.h"

namespace driftmark {

// Says on err what the listing of the drives tells of their letters (a letter table that could
// not be written, drives that carry one UUID), one line each. Throws CommandError naming the
// letter table and the reason when it could not be read or is damaged: every letter but C:
// would then only guess which disk it names.
void RequireRecordedLetters(Platform& platform, std::ostream& err);

// The drive that a command's DRIVE argument names: a letter ("D:", "D:\", "d", "d:") or the
// path of any file or folder on the drive ("/mnt/data", "."), links resolved. A path on
// another file system mounted inside a drive (one that is not walked with it) names none.
// Throws CommandError naming the argument when there is no such drive. What the listing tells
// of the letters is said on err first; while the letter table cannot be used, only C:, the
// root file system, whose letter is never recorded, is named (the table's problem said on err
// too), and any other drive is refused as RequireRecordedLetters refuses.
Drive DriveNamed(Platform& platform, const std::string& argument, std::ostream& err);

// Throws CommandError naming the drive, its mount point and the reason when it is no longer the
// file system listed or does not answer (it is gone, replaced, or not ready).
void RequireAnswer(Platform& platform, const Drive& drive);

// "D: (/mnt/data)": a drive as messages name it.
std::string DriveText(const Drive& drive);

}  // namespace driftmark
