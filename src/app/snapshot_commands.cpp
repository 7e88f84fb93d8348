// View, Delete, Rename and Load Snapshot.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

#include "app/entry_actions.h"
#include "app/main_window.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_head.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_signature.h"

namespace driftmark {
namespace {

// A path chosen in a dialog, in the program's form; empty when it lies on no drive.
std::string ChosenPath(Platform& platform, const QString& hostPath) {
  return platform.ProgramPath(QFile::encodeName(hostPath).toStdString()).value_or(std::string());
}

}  // namespace

void TDriftmark::ViewSnapClick() {
  std::string name = snapFileName_->currentText().toStdString();
  opener_.Open(SnapshotDir + name, SnapshotDir,
               name.empty() ? QStringLiteral("the folder") : QStringLiteral("the snapshot"));
}

// To the desktop's trash, from where it can be restored; where there is none, for good once
// the user agrees.
// The snapshot's signature, deep record and record go with it, so that a snapshot restored from the trash keeps it and
// a later one of the same name is not taken for the snapshot it was written for.
// Says on the status line where the snapshot went.
void TDriftmark::DeleteSnapClick() {
  if (QString none = NoSnapshotToText(QStringLiteral("delete")); !none.isEmpty()) {
    dialogs_->ShowHint(this, none);
    return;
  }
  EntryActions actions(platform_, *dialogs_, this);
  QString snapshot = HostPathText(CurrentSnapshotPath);
  EntryActions::Discarded discarded = actions.Discard(snapshot);
  QString problem = discarded.problem;
  if (problem.isEmpty() && !platform_.FileExists(CurrentSnapshotPath))
    problem = actions.DiscardCompanion(HostPathText(SignaturePathOf(CurrentSnapshotPath)));
  if (problem.isEmpty() && !platform_.FileExists(CurrentSnapshotPath))
    problem = actions.DiscardCompanion(HostPathText(DeepRecordPathOf(CurrentSnapshotPath)));
  if (problem.isEmpty() && !platform_.FileExists(CurrentSnapshotPath))
    problem = actions.DiscardCompanion(HostPathText(RecordPathOf(CurrentSnapshotPath)));
  DriveBoxChange();
  if (!problem.isEmpty()) dialogs_->ShowError(this, problem);
  QString name = QLatin1Char('"') + QFileInfo(snapshot).fileName() + QLatin1Char('"');
  if (discarded.disposal == EntryActions::Disposal::kToTrash)
    ShowNote(QStringLiteral("%1 was moved to the trash, from where it can be restored.").arg(name));
  if (discarded.disposal == EntryActions::Disposal::kForGood)
    ShowNote(QStringLiteral("%1 was deleted for good.").arg(name));
}

QString TDriftmark::NoSnapshotToText(const QString& verb) const {
  // With no snapshot chosen, the current snapshot is the Snapshots folder itself.
  if (!CurrentSnapshotPath.ends_with('\\')) {
    if (platform_.FileExists(CurrentSnapshotPath)) return {};
    return QStringLiteral("There is no snapshot to %1: %2 does not exist.")
        .arg(verb, HostPathText(CurrentSnapshotPath));
  }
  QString drive = QString::fromStdString(DrivePath);
  if (snapFileName_->count() > 0)
    return QStringLiteral("No snapshot of %1 is chosen to %2: choose one first.").arg(drive, verb);
  return WithSnapshotsLeftOut(QStringLiteral("%1 has no snapshot to %2.").arg(drive, verb));
}

// With its signature, deep record and record: where the new name of one is taken, what moved goes
// back, so that the snapshot never goes without them.
QString TDriftmark::MoveSnapshot(const std::string& path, const QString& newHostPath) {
  EntryActions actions(platform_, *dialogs_, this);
  QString snapshot = HostPathText(path);
  QString problem = actions.MoveTo(snapshot, newHostPath);
  if (!problem.isEmpty()) return problem;
  std::vector<std::pair<QString, QString>> moved{{snapshot, newHostPath}};
  for (std::string_view suffix : {kSignatureSuffix, kDeepSuffix, kRecordSuffix}) {
    std::string companion = path + std::string(suffix);
    if (!platform_.FileExists(companion)) continue;
    QString to = newHostPath + QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size()));
    problem = actions.MoveTo(HostPathText(companion), to);
    if (!problem.isEmpty()) break;
    moved.push_back({HostPathText(companion), to});
  }
  if (problem.isEmpty()) return problem;
  for (const auto& [from, to] : moved)
    if (QString back = actions.MoveTo(to, from); !back.isEmpty()) problem += QLatin1Char('\n') + back;
  return problem;
}

void TDriftmark::RenameSnapClick() {
  if (QString none = NoSnapshotToText(QStringLiteral("rename")); !none.isEmpty()) {
    dialogs_->ShowHint(this, none);
    return;
  }
  std::optional<QString> chosen = dialogs_->ChooseSnapshotName(
      this, {.folder = HostPathText(SnapshotDir), .currentName = QString::fromStdString(NameOf(CurrentSnapshotPath))});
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
  std::optional<QString> chosen = dialogs_->ChooseSnapshotToOpen(this, HostPathText(SnapshotDir));
  if (!chosen) return;
  std::string path = ChosenPath(platform_, *chosen);
  if (path.empty() || !platform_.FileExists(path)) return;
  // A file that is no snapshot (a report, empty, binary) or one of a drive not listed here
  // would otherwise load silently as nothing.
  std::string root;
  try {
    root = SnapshotDriveOf(platform_, path);
    if (driveBox_->findText(QString::fromStdString(root), Qt::MatchFixedString) < 0)
      throw IoError(path, "a snapshot of " + root + ", a drive that this machine does not have now");
  } catch (const std::exception& error) {
    ReportError(error, path);
    return;
  }
  driveBox_->setEditText(QString::fromStdString(root));
  DrivePath = root;
  DriveBoxChange();
  SelectSnapshotFile(path);
  CurrentSnapshotPath = path;
}

}  // namespace driftmark
