// View, Delete, Rename and Load Snapshot.
#include <QComboBox>
#include <QFile>

#include "app/entry_actions.h"
#include "app/main_window.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {
namespace {

// A path chosen in a dialog, in the program's form; empty when it lies on no drive.
std::string ChosenPath(Platform& platform, const QString& hostPath) {
  return platform.ProgramPath(QFile::encodeName(hostPath).toStdString()).value_or(std::string());
}

QString HostPathOf(Platform& platform, const std::string& path) {
  return QFile::decodeName(platform.HostPath(path).value_or(std::string()).c_str());
}

}  // namespace

void TDriftmark::ViewSnapClick() {
  std::string name = snapFileName_->currentText().toStdString();
  opener_.Open(SnapshotDir + name, SnapshotDir,
               name.empty() ? QStringLiteral("the folder") : QStringLiteral("the snapshot"));
}

// To the desktop's trash, from where it can be restored; where there is none, for good once
// the user agrees.
// The snapshot's record goes with it, so that a snapshot restored from the trash keeps it and
// a later one of the same name is not taken for the snapshot it was written for.
void TDriftmark::DeleteSnapClick() {
  if (platform_.FileExists(CurrentSnapshotPath)) {
    EntryActions actions(platform_, *dialogs_, this);
    QString problem = actions.Discard(HostPathOf(platform_, CurrentSnapshotPath));
    if (problem.isEmpty() && !platform_.FileExists(CurrentSnapshotPath))
      problem = actions.DiscardCompanion(HostPathOf(platform_, RecordPathOf(CurrentSnapshotPath)));
    if (!problem.isEmpty()) dialogs_->ShowError(this, problem);
  }
  DriveBoxChange();
}

// With its record: where the record's new name is taken, the snapshot goes back, so that it
// never goes without it.
QString TDriftmark::MoveSnapshot(const std::string& path, const QString& newHostPath) {
  EntryActions actions(platform_, *dialogs_, this);
  QString snapshot = HostPathOf(platform_, path);
  QString problem = actions.MoveTo(snapshot, newHostPath);
  if (!problem.isEmpty() || !platform_.FileExists(RecordPathOf(path))) return problem;
  problem = actions.MoveTo(HostPathOf(platform_, RecordPathOf(path)),
                           newHostPath + QString::fromUtf8(kRecordSuffix.data(), kRecordSuffix.size()));
  if (problem.isEmpty()) return problem;
  if (QString back = actions.MoveTo(newHostPath, snapshot); !back.isEmpty()) problem += QLatin1Char('\n') + back;
  return problem;
}

void TDriftmark::RenameSnapClick() {
  std::optional<QString> chosen = dialogs_->ChooseSnapshotName(
      this, HostPathOf(platform_, SnapshotDir), QString::fromStdString(NameOf(CurrentSnapshotPath)));
  if (!chosen || !platform_.FileExists(CurrentSnapshotPath)) return;
  // Never onto an existing file: a refused rename says why, and the snapshot stays selected.
  std::string selected = CurrentSnapshotPath;
  QString problem = MoveSnapshot(selected, *chosen);
  if (problem.isEmpty())
    selected = ChosenPath(platform_, *chosen);
  else
    dialogs_->ShowError(this, problem);
  DriveBoxChange();
  SelectSnapshotFile(selected);
}

void TDriftmark::LoadSnapClick() {
  std::optional<QString> chosen = dialogs_->ChooseSnapshotToOpen(this, HostPathOf(platform_, SnapshotDir));
  if (!chosen) return;
  std::string path = ChosenPath(platform_, *chosen);
  if (path.empty() || !platform_.FileExists(path)) return;
  std::string root;
  try {
    root = DriveRootOf(ReadFirstLines(platform_.OpenFile(path), 3)[2]);
  } catch (const std::exception& error) {
    ReportError(error, path);
    return;
  }
  // A file that is no snapshot (empty, binary, cut short) or one of a drive not listed here
  // would otherwise load silently as nothing.
  if (driveBox_->findText(QString::fromStdString(root), Qt::MatchFixedString) < 0) {
    ReportError(IoError(path, "no snapshot of a drive listed here: its third line does not end in the root of one"), path);
    return;
  }
  driveBox_->setEditText(QString::fromStdString(root));
  DrivePath = root;
  DriveBoxChange();
  SelectSnapshotFile(path);
  CurrentSnapshotPath = path;
}

}  // namespace driftmark
