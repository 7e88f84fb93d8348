// Keeping the selected drive and snapshot in step with the snapshot files.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/main_window.h"
#include "snapshot/snapshot_selection.h"

namespace driftmark {
namespace {

std::string TextOf(const QComboBox* box) { return box->currentText().toStdString(); }

}  // namespace

void TDriftmark::RefreshSnapshotList() {
  snapFileName_->clear();
  SnapshotList list = ListDriveSnapshots(platform_, SnapshotDir, DrivePath);
  for (const std::string& name : list.names) snapFileName_->addItem(QString::fromStdString(name));
  snapFileName_->setEditText(QString::fromStdString(list.newest));
  CurrentSnapshotPath = SnapshotDir + list.newest;
}

void TDriftmark::ShowSnapshotInfo(const std::string& path) {
  std::optional<DirectoryRecord> record = platform_.LookupFile(path);
  snapInfo_->setText(record ? QString::fromStdString(SnapshotTimeText(LocalTimeOf(record->lastWriteTime)))
                           : QStringLiteral("No Snapshot Taken"));
}

void TDriftmark::SelectSnapshotFile(const std::string& path) {
  CurrentSnapshotPath = path;
  std::optional<DirectoryRecord> record = platform_.LookupFile(path);
  if (record) snapFileName_->setEditText(QString::fromStdString(record->name));
  ShowSnapshotInfo(path);
}

void TDriftmark::DriveBoxChange() {
  DrivePath = TextOf(driveBox_);
  RefreshSnapshotList();
  std::string path = SnapshotDir + TextOf(snapFileName_);
  ShowSnapshotInfo(path);
  CurrentSnapshotPath = path;
}

void TDriftmark::SnapFileNameChange() {
  std::string path = SnapshotDir + TextOf(snapFileName_);
  SelectSnapshotFile(path);
  CurrentSnapshotPath = path;
}

}  // namespace driftmark
