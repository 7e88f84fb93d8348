#pragma once

#include <string>

#include "platform/platform.h"
#include "scan/drive_walk.h"
#include "scan/length_buckets.h"
#include "scan/scan_host.h"

namespace driftmark {

// Walks the drive at drivePath as the snapshot walk does and adds every folder entered (its
// path with the trailing backslash, the root included) and every file to buckets, each file
// carrying the fields of its details line as PackedDetails packs them. Progress
// covers 0 to 50 %; the status names each folder entered ("New files: " for the root, then
// "Scan 1: "), and the counts or the abort at the end. Escape or the stop request ends the
// walk; the stop request stays set for the pass that follows. What the rules leave out is
// not walked.
WalkCounts IndexCurrentState(Platform& platform, ScanHost& host, const std::string& drivePath,
                             LengthBuckets& buckets, const IgnoreRules& rules);

}  // namespace driftmark
