// Take Snapshot and Find Changes: the scans, run inside their buttons' handlers.
#include <QCheckBox>
#include <QComboBox>

#include "app/main_window.h"
#include "report/find_changes.h"
#include "scan/snapshot_walk.h"
#include "scan/status_texts.h"

namespace driftmark {

void TDriftmark::TakeSnapClick() {
  if (!platform_.DiskFreeSpace(DrivePath)) return;
  EnterBusyState();
  std::vector<UnreadFolder> unreadFolders;
  try {
    SnapshotOutcome outcome = TakeSnapshot(platform_, *this, DrivePath, SnapshotDir);
    LastScan = LastScanKind::kSnapshot;
    SnapshotFileCount = outcome.counts.files;
    SnapshotFolderCount = outcome.counts.folders;
    SnapshotUnreadFolderCount = outcome.counts.unreadFolders.size();
    if (!outcome.counts.cancelled) unreadFolders = std::move(outcome.counts.unreadFolders);
  } catch (const std::exception& error) {
    // The walk removed what it had written; what is shown is that it did not finish.
    StopRequestedFlag = true;
    ShowStatus(AbortedScanningText(DrivePath));
    ReportError(error);
  }
  DriveBoxChange();
  LeaveBusyState();
  ResetCaption();
  // Said once the window is usable again: the snapshot is there, but not all of the drive.
  if (!unreadFolders.empty()) dialogs_->ShowError(this, QString::fromUtf8(UnreadFoldersMessage(unreadFolders).c_str()));
}

void TDriftmark::FindChangesClick() {
  WantNew = newCheck_->isChecked();
  WantModified = modCheck_->isChecked();
  WantDeleted = delCheck_->isChecked();
  if (!WantNew && !WantModified && !WantDeleted) return;
  if (!platform_.DiskFreeSpace(DrivePath)) return;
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
