// Take Snapshot and Find Changes: the scans, run inside their buttons' handlers.
#include "app/main_window.h"
#include "scan/snapshot_walk.h"

namespace driftmark {

void TDriftmark::TakeSnapClick() {
  if (!platform_.DiskFreeSpace(DrivePath)) return;
  EnterBusyState();
  try {
    SnapshotOutcome outcome = TakeSnapshot(platform_, *this, DrivePath, SnapshotDir);
    LastScan = 1;
    SnapshotFileCount = outcome.counts.files;
    SnapshotFolderCount = outcome.counts.folders;
  } catch (const std::exception& error) {
    // The walk removed what it had written; what is shown is that it did not finish.
    StopRequestedFlag = true;
    ShowStatus("Aborted scanning: " + DrivePath);
    ReportError(error);
  }
  DriveBoxChange();
  LeaveBusyState();
  ResetCaption();
}

void TDriftmark::FindChangesClick() {}

}  // namespace driftmark
