// Take Snapshot and Find Changes: the scans, run inside their buttons' handlers.
#include <QCheckBox>
#include <QComboBox>

#include "app/main_window.h"
#include "platform/io_error.h"
#include "report/find_changes.h"
#include "scan/snapshot_walk.h"
#include "scan/status_texts.h"

namespace driftmark {

bool TDriftmark::DriveReadyForScan() {
  try {
    platform_.CheckDriveForScan(DrivePath);
    return true;
  } catch (const IoError& error) {
    // Never a walk of a bare mount-point folder in the place of the drive.
    ReportError(error);
    return false;
  }
}

void TDriftmark::TakeSnapClick() {
  if (!DriveReadyForScan()) return;
  EnterBusyState();
  try {
    SnapshotOutcome outcome = TakeSnapshot(platform_, *this, DrivePath, SnapshotDir);
    LastScan = LastScanKind::kSnapshot;
    SnapshotFileCount = outcome.counts.files;
    SnapshotFolderCount = outcome.counts.folders;
  } catch (const std::exception& error) {
    // The walk removed what it had written; what is shown is that it did not finish.
    StopRequestedFlag = true;
    ShowStatus(AbortedScanningText(DrivePath));
    ReportError(error);
  }
  DriveBoxChange();
  LeaveBusyState();
  ResetCaption();
}

void TDriftmark::FindChangesClick() {
  WantNew = newCheck_->isChecked();
  WantModified = modCheck_->isChecked();
  WantDeleted = delCheck_->isChecked();
  if (!WantNew && !WantModified && !WantDeleted) return;
  if (!DriveReadyForScan()) return;
  EnterBusyState();
  FindChangesJob job{DrivePath, ReportDir, CurrentSnapshotPath, snapFileName_->currentText().toStdString(),
                     {WantNew, WantModified, WantDeleted}};
  bool cancelled = true;
  try {
    FindChangesOutcome outcome = FindChanges(platform_, *this, job);
    ReportFileName = outcome.reportPath;
    cancelled = outcome.cancelled;
  } catch (const std::exception& error) {
    StopRequestedFlag = true;
    ShowStatus(AbortedScanningText(DrivePath));
    ReportError(error);
  }
  LeaveBusyState();
  if (!cancelled) platform_.OpenWithDefaultApp(ReportFileName, ReportDir);
  ResetCaption();
  LastScan = LastScanKind::kFindChanges;
}

}  // namespace driftmark
