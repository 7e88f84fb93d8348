#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "report/change_counts.h"
#include "report/find_changes.h"
#include "scan/scan_host.h"

namespace driftmark {

struct SnapshotDiffJob {
  std::string oldPath;    // the older snapshot, whose name the report's title quotes
  std::string newPath;    // the newer one, which stands for the drive as it is now
  std::string reportDir;  // the Reports folder, made when missing
  ChangeOptions options = {};
  // Compares even where the snapshots' records name two file systems.
  bool anyFileSystem = false;
  // Told of each entry as the comparison finds it, beside the report; none when null.
  ChangeSink* sink = nullptr;
  // Holds the newer snapshot's entries in memory, as for one whose order is not the walk's,
  // even where the two could be read side by side: the same report, kept so that each way can
  // be checked against the other.
  bool byIndex = false;
  // The fingerprint of the key whose signature of the snapshots was verified before, which the
  // report's closing part names; empty where none was checked.
  std::string signedBy = {};
};

struct SnapshotDiffOutcome : ChangesWritten {
  std::string drivePath;   // the drive both snapshots are of: "C:\"
  std::string reportPath;  // empty for a report that the caller opened
};

// Compares two snapshots of one drive without reading the drive, and writes a report of what
// is new, modified and deleted into reportDir, as Find Changes does of the drive and the older
// snapshot: the same sections in the same order, where a file's current values are those that
// the newer snapshot recorded, and the title dated the day the newer one was written. An entry
// of the newer snapshot that the older one lacks is new; one of the older that the newer lacks
// is deleted; a file in both is modified when its details lines differ. Where a snapshot's
// record says it could not read a folder fully, what the other one holds there (or below a
// subfolder of it that the one lacks) is neither new nor deleted, and the report names the
// folder under "Folders Not Checked". Progress runs to 50 %
// while the newer one is read, to 100 % while the older one is compared with it. Where the
// newer one lists its entries in the walk's order (as snapshots of this program's walk do),
// the first reading only checks that, and the older one is then read beside it a second
// time, holding only what changed; else the newer one is held whole. Escape or the
// stop request cancels the comparison and leaves no report, with the stop request set.
// Throws IoError naming the file and the reason when a snapshot cannot be read, is none (its
// third line names no drive root) or is of another drive than the older one, or when the
// report cannot be written; a report that was begun is removed then.
SnapshotDiffOutcome DiffSnapshots(Platform& platform, ScanHost& host, const SnapshotDiffJob& job);

// The same comparison into a report that the caller opened; job.reportDir is not used. Leaves
// the stop request, the status and the progress as the comparison left them, and the report
// as written so far when it throws.
SnapshotDiffOutcome WriteDiffReport(Platform& platform, ScanHost& host, const SnapshotDiffJob& job,
                                    TextWriter& report);

}  // namespace driftmark
