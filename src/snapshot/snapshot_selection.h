#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace driftmark {

struct SnapshotList {
  std::vector<std::string> names;  // the snapshot names of the drive, sorted
  std::string newest;              // empty when there is none
  // Snapshots of the drive's letter that their records show to be of another file system
  // than the one under the letter now (a letter given again), left out of names; sorted.
  std::vector<std::string> ofOtherFileSystems;
};

// The snapshots in snapshotDir whose third line records drivePath, and the most recently
// written of them (the first seen wins a tie). Entries that are no regular file or cannot
// be read, and snapshots still being written, are passed over; so are snapshots whose
// records name another file system than the drive's now.
SnapshotList ListDriveSnapshots(Platform& platform, const std::string& snapshotDir, const std::string& drivePath);

// "02:30pm" for 14:30: hours 0-12 as they are, 13-23 less 12, two digits each.
std::string ClockText(const LocalTime& time);
// "Snapshot taken on 19-6-2003 at 02:30pm".
std::string SnapshotTimeText(const LocalTime& written);

}  // namespace driftmark
