// Take Snapshot and Find Changes: the scans, run inside their buttons' handlers. Each works on
// its own copy of the drive, the snapshot and the options taken at its start: the drive box
// and the other controls stay usable while it runs.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>

#include "app/change_viewer_opener.h"
#include "app/main_window.h"
#include "app/reports_panel.h"
#include "platform/io_error.h"
#include "platform/signing_key.h"
#include "report/find_changes.h"
#include "scan/snapshot_walk.h"
#include "scan/status_texts.h"
#include "snapshot/deep_record.h"
#include "snapshot/drive_rules.h"
#include "snapshot/snapshot_signature.h"

namespace driftmark {
namespace {

// Of the status line after Find Changes: that the snapshot compared bore the drive's key's
// signature, by the fingerprint's first 16 digits; nothing where no key is set.
std::string SignatureVerifiedNote(const std::string& fingerprint) {
  if (fingerprint.empty()) return "";
  return " - the snapshot's signature by key " + fingerprint.substr(0, 16) + "... verified";
}

}  // namespace

bool TDriftmark::PassesDriveCheck(const std::function<void()>& check) {
  try {
    check();
    return true;
  } catch (const IoError& error) {
    ReportError(error);
    return false;
  }
}

// Never a walk of a folder, or of a bare mount-point folder, in the place of the drive.
bool TDriftmark::DriveReadyForScan() {
  return PassesDriveCheck([this] { platform_.CheckDriveForScan(DrivePath); });
}

bool TDriftmark::DriveBoxNamesADrive() {
  return PassesDriveCheck([this] { platform_.DriveAtRoot(DrivePath); });
}

void TDriftmark::TakeSnapClick() {
  if (!DriveReadyForScan()) return;
  const std::string drive = DrivePath;
  EnterBusyState();
  ScannedDrivePath = drive;
  LastScan = LastScanKind::kNone;  // a repaint meanwhile shows no earlier scan's outcome
  std::vector<UnreadFolder> unreadFolders;
  QString contentsNotRead;
  try {
    SnapshotOutcome outcome = TakeSnapshot(platform_, *this, drive, SnapshotDir, DriveRules(platform_, drive),
                                           SavedDeepRequest(platform_, drive));
    LastScan = LastScanKind::kSnapshot;
    SnapshotFileCount = outcome.counts.files;
    SnapshotFolderCount = outcome.counts.folders;
    SnapshotUnreadFolderCount = outcome.counts.unreadFolders.size();
    if (!outcome.counts.cancelled) unreadFolders = std::move(outcome.counts.unreadFolders);
    if (outcome.contentsNotRead > 0) contentsNotRead = ContentsNotReadMessage(outcome);
  } catch (const std::exception& error) {
    // The walk removed what it had written; what is shown is that it did not finish.
    StopRequestedFlag = true;
    ShowStatus(AbortedScanningText(drive));
    ReportError(error);
  }
  DriveBoxChange();
  LeaveBusyState();
  ResetCaption();
  // Said once the window is usable again: the snapshot is there, but not all of the drive.
  if (!unreadFolders.empty()) dialogs_->ShowError(this, QString::fromUtf8(UnreadFoldersMessage(unreadFolders).c_str()));
  if (!contentsNotRead.isEmpty()) dialogs_->ShowError(this, contentsNotRead);
}

QString TDriftmark::ContentsNotReadMessage(const SnapshotOutcome& outcome) {
  std::string deep = DeepRecordPathOf(outcome.path);
  return QStringLiteral("%1 files could not be read whole for their digests; the deep record names each with the "
                        "reason:\n%2")
      .arg(outcome.contentsNotRead)
      .arg(QFile::decodeName(platform_.HostPath(deep).value_or(deep).c_str()));
}

QString TDriftmark::MissingSnapshotText() const {
  // With no snapshot chosen, the current snapshot is the Snapshots folder itself.
  if (!CurrentSnapshotPath.ends_with('\\')) return {};
  QString drive = QString::fromStdString(DrivePath);
  if (snapFileName_->count() > 0) return QStringLiteral("No snapshot of %1 is chosen: choose one first.").arg(drive);
  return WithSnapshotsLeftOut(QStringLiteral("%1 has no snapshot yet: take one first with Take Snapshot.").arg(drive));
}

QString TDriftmark::WithSnapshotsLeftOut(const QString& text) const {
  return snapshotsLeftOut_.isEmpty() ? text : text + QStringLiteral("\n") + snapshotsLeftOut_;
}

void TDriftmark::FindChangesClick() {
  WantNew = newCheck_->isChecked();
  WantModified = modCheck_->isChecked();
  WantDeleted = delCheck_->isChecked();
  if (!WantNew && !WantModified && !WantDeleted) {
    dialogs_->ShowHint(this, QStringLiteral("Find Changes has nothing to look for: tick New Files, Modified Files or "
                                            "Deleted Files, the changes that the report is to list."));
    return;
  }
  if (!DriveReadyForScan()) return;
  if (QString missing = MissingSnapshotText(); !missing.isEmpty()) {
    dialogs_->ShowHint(this, missing);
    return;
  }
  FindChangesJob job{.drivePath = DrivePath,
                     .reportDir = ReportDir,
                     .snapshotPath = CurrentSnapshotPath,
                     .snapshotName = snapFileName_->currentText().toStdString(),
                     .options = {.wantNew = WantNew, .wantModified = WantModified, .wantDeleted = WantDeleted}};
  if (!VerifiedAsTheDriveAsks(job)) return;
  EnterBusyState();
  ScannedDrivePath = job.drivePath;
  LastScan = LastScanKind::kNone;  // a repaint meanwhile shows no earlier scan's outcome
  changesFound_.clear();
  bool cancelled = true;
  try {
    job.rules = DriveRules(platform_, job.drivePath);
    FindChangesOutcome outcome = FindChanges(platform_, *this, job);
    ReportFileName = outcome.reportPath;
    cancelled = outcome.cancelled;
    const ChangeCounts& counts = outcome.counts;
    changesFound_ = ChangeTotalsText({.newEntries = counts.newEntries,
                                      .modifiedEntries = counts.modifiedEntries,
                                      .deletedEntries = counts.deletedEntries}) +
                    NotCheckedNote(outcome.FoldersNotChecked()) + SignatureVerifiedNote(job.signedBy);
    if (!cancelled) ShowStatus(FinishedScanningText(job.drivePath) + changesFound_);
  } catch (const std::exception& error) {
    StopRequestedFlag = true;
    ShowStatus(AbortedScanningText(job.drivePath));
    ReportError(error, job.snapshotPath);
  }
  LeaveBusyState();
  if (!cancelled) {
    shellListView1_->SelectFile(HostPathText(ReportFileName));
    opener_.Open(ReportFileName, ReportDir, QStringLiteral("the report"));
    changesReport_ = ReportFileName;
    changesKey_->show();
  }
  ResetCaption();
  LastScan = LastScanKind::kFindChanges;
}

// Where the drive names a public key (Ctrl+I), only a snapshot whose signature by it holds is
// compared: one unsigned, signed by another key or altered since is refused, with the reason,
// before anything is walked.
bool TDriftmark::VerifiedAsTheDriveAsks(FindChangesJob& job) {
  try {
    std::string keyPath = SavedKeyPath(platform_, job.drivePath);
    if (keyPath.empty()) return true;
    SigningKey key = PublicKeyFile(keyPath);
    VerifySnapshot(platform_, job.snapshotPath, key);
    job.signedBy = key.Fingerprint();
    return true;
  } catch (const IoError& error) {
    ReportError(error, error.Path());
    return false;
  }
}

void TDriftmark::ShowChangesClick() {
  if (!changesReport_.empty()) OpenChangeViewer(platform_, *dialogs_, changesReport_, this);
}

}  // namespace driftmark
