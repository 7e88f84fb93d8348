// Keeping the selected drive and snapshot in step with the snapshot files.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "app/main_window.h"
#include "snapshot/snapshot_selection.h"

namespace driftmark {
namespace {

std::string TextOf(const QComboBox* box) { return box->currentText().toStdString(); }

}  // namespace

// Reads DrivePath, which must be set before the call, and makes the newest snapshot the current
// one. Where there is none, CurrentSnapshotPath is SnapshotDir alone, and its closing backslash is
// what MissingSnapshotText and NoSnapshotToText test for.
void TDriftmark::RefreshSnapshotList() {
  snapFileName_->clear();
  SnapshotList list = ListDriveSnapshots(platform_, SnapshotDir, DrivePath);
  for (const std::string& name : list.names) snapFileName_->addItem(QString::fromStdString(name));
  snapFileName_->setEditText(QString::fromStdString(list.newest));
  CurrentSnapshotPath = SnapshotDir + list.newest;
  snapshotsLeftOut_.clear();
  if (std::size_t count = list.ofOtherFileSystems.size(); count > 0)
    snapshotsLeftOut_ = QStringLiteral("%1 of %2 taken of another disk that had this letter before (%3) %4 not "
                                       "offered: a snapshot is compared only with its own disk.")
                            .arg(count == 1 ? QStringLiteral("One snapshot") : QStringLiteral("%1 snapshots").arg(count),
                                 QString::fromStdString(DrivePath),
                                 QString::fromStdString(list.ofOtherFileSystems.front()) +
                                     (count == 1 ? QString() : QStringLiteral(", ...")),
                                 count == 1 ? QStringLiteral("is") : QStringLiteral("are"));
  snapFileName_->setToolTip(snapshotsLeftOut_);
  snapFileName_->setAccessibleDescription(snapshotsLeftOut_);
}

void TDriftmark::ShowSnapshotInfo(const std::string& path) {
  std::optional<DirectoryRecord> record = platform_.LookupFile(path);
  snapInfo_->setText(record ? QString::fromStdString(SnapshotTimeText(LocalTimeOf(record->lastWriteTime)))
                           : QStringLiteral("No Snapshot Taken"));
}

// If no file is found at path, the box keeps its text although CurrentSnapshotPath has already
// changed.
void TDriftmark::SelectSnapshotFile(const std::string& path) {
  CurrentSnapshotPath = path;
  std::optional<DirectoryRecord> record = platform_.LookupFile(path);
  if (record) snapFileName_->setEditText(QString::fromStdString(record->name));
  ShowSnapshotInfo(path);
}

void TDriftmark::ShowDrivePlace() {
  QString root = QString::fromStdString(DrivePath);
  // Stands unless a drive's root equals DrivePath exactly.
  QString place = QStringLiteral("No drive of this machine is called %1").arg(root);
  for (const Drive& drive : platform_.Drives())
    if (drive.Root() == DrivePath)
      place = QStringLiteral("%1 is mounted at %2 (%3)")
                  .arg(root, QFile::decodeName(drive.mountPoint.c_str()), QString::fromStdString(drive.fileSystem));
  driveBox_->setToolTip(place);
  driveBox_->setAccessibleDescription(place);
}

// The order matters: the two calls after the first line read DrivePath, and the list must be
// refilled before the box's text is read for the path. This selects the newest snapshot, so a
// caller that wants another one, as RenameSnapClick does, calls SelectSnapshotFile afterwards.
void TDriftmark::DriveBoxChange() {
  DrivePath = TextOf(driveBox_);
  ShowDrivePlace();
  RefreshSnapshotList();
  std::string path = SnapshotDir + TextOf(snapFileName_);
  ShowSnapshotInfo(path);
  CurrentSnapshotPath = path;
}

// A name that matches no file still becomes the current path.
void TDriftmark::SnapFileNameChange() {
  std::string path = SnapshotDir + TextOf(snapFileName_);
  SelectSnapshotFile(path);
  CurrentSnapshotPath = path;
}

}  // namespace driftmark
