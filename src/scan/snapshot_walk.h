#pragma once

#include <string>

#include "platform/platform.h"
#include "scan/drive_walk.h"
#include "scan/scan_host.h"

namespace driftmark {

struct SnapshotOutcome {
  std::string path;  // the snapshot file; deleted again when the walk was cancelled
  WalkCounts counts;
};

// Walks the drive at drivePath and writes a snapshot file into snapshotDir: the used bytes,
// an empty line, then a "Directory: " line per folder in walk order, each followed by its
// files in sorted order, a "File: " line and a details line each. Shows progress and status
// through host, sets the host's stop request to whether the walk was cancelled. A cancelled
// walk, or one whose file could not be written whole, leaves no file; the latter throws
// IoError naming the file. A snapshot of the same name is replaced only by one written whole.
SnapshotOutcome TakeSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath,
                             const std::string& snapshotDir);

}  // namespace driftmark
