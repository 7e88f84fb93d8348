#pragma once

#include <string>

#include "platform/platform.h"
#include "scan/drive_walk.h"
#include "scan/scan_host.h"
#include "snapshot/deep_record.h"

namespace driftmark {

struct SnapshotOutcome {
  std::string path;  // the snapshot file, under the name it was given; empty when cancelled
  WalkCounts counts;
  std::int64_t contentsNotRead = 0;  // with digests: the regular files that could not be read whole
};

// Walks the drive at drivePath and writes a snapshot file into snapshotDir: the used bytes,
// an empty line, then a "Directory: " line per folder in walk order, each followed by its
// files in sorted order, a "File: " line and a details line each. Shows progress and status
// through host, sets the host's stop request to whether the walk was cancelled. The file is
// written where no listing shows it, flushed to disk and named only once whole, never in the
// place of another: where the dated name is taken, it gets the first free of "<name> (2).txt",
// "<name> (3).txt", ... A cancelled walk, or one whose file could not be written whole, leaves
// no file; the latter throws IoError naming the file. A folder whose listing fails is recorded
// with what it gave; the walk goes on, and the counts and the status name the unread folders.
// What the rules leave out is not recorded, and the rules are, in the snapshot's record.
// Deep: a deep record of every file is written beside the snapshot as well, named after it
// once it is named, and bound to it by the record; where it cannot be written whole, neither
// the snapshot nor its record is left. With contents, it holds a digest of each regular file's
// bytes, or why they could not be read whole.
SnapshotOutcome TakeSnapshot(Platform& platform, ScanHost& host, const std::string& drivePath,
                             const std::string& snapshotDir, const IgnoreRules& rules = IgnoreRules(),
                             const DeepRequest& deep = {});

}  // namespace driftmark
