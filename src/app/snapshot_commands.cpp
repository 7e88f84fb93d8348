// View, Delete, Rename and Load Snapshot.
#include <QComboBox>
#include <QFile>

#include "app/main_window.h"
#include "platform/io_error.h"
#include "snapshot/snapshot_reading.h"

namespace driftmark {
namespace {

// A path chosen in a dialog, in the program's form; empty when it lies on no drive.
std::string ChosenPath(Platform& platform, const QString& hostPath) {
  return platform.ProgramPath(QFile::encodeName(hostPath).toStdString()).value_or(std::string());
}

}  // namespace

void TDriftmark::ViewSnapClick() {
  platform_.OpenWithDefaultApp(SnapshotDir + snapFileName_->currentText().toStdString(), SnapshotDir);
}

void TDriftmark::DeleteSnapClick() {
  if (platform_.FileExists(CurrentSnapshotPath)) platform_.DeleteFile(CurrentSnapshotPath);
  DriveBoxChange();
}

void TDriftmark::RenameSnapClick() {
  std::optional<QString> chosen = dialogs_->ChooseSnapshotName(this);
  if (!chosen || !platform_.FileExists(CurrentSnapshotPath)) return;
  std::string target = ChosenPath(platform_, *chosen);
  if (target.empty()) return;
  // Never onto an existing file: that rename fails, and the existing file becomes current.
  platform_.RenameFile(CurrentSnapshotPath, target);
  DriveBoxChange();
  SelectSnapshotFile(target);
}

void TDriftmark::LoadSnapClick() {
  std::optional<QString> chosen =
      dialogs_->ChooseSnapshotToOpen(this, QString::fromStdString(platform_.HostPath(SnapshotDir).value_or("")));
  if (!chosen) return;
  std::string path = ChosenPath(platform_, *chosen);
  if (path.empty() || !platform_.FileExists(path)) return;
  std::string root;
  try {
    root = DriveRootOf(ReadFirstLines(platform_.OpenFile(path), 3)[2]);
  } catch (const std::exception& error) {
    ReportError(error);
    return;
  }
  // A file that is no snapshot (empty, binary, cut short) or one of a drive not listed here
  // would otherwise load silently as nothing.
  if (driveBox_->findText(QString::fromStdString(root), Qt::MatchFixedString) < 0) {
    ReportError(IoError(path, "no snapshot of a drive listed here: its third line does not end in the root of one"));
    return;
  }
  driveBox_->setEditText(QString::fromStdString(root));
  DrivePath = root;
  DriveBoxChange();
  SelectSnapshotFile(path);
  CurrentSnapshotPath = path;
}

}  // namespace driftmark
