/*
 * Opens, renames and deletes entries given by host path, answering with an error text, or an empty
 * string when there is nothing to report, which includes a step the user declined. Work done by
 * the platform first needs the host path turned into a program path, which fails for an entry on
 * no drive. Moving to the trash goes through Qt on the host path itself, and deletion for good is
 * only the fallback when that fails.
 */
#include "app/entry_actions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "app/dialogs.h"
#include "platform/platform.h"
#include "platform/program_path.h"

namespace driftmark {
namespace {

QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// In one pass, so that a name holding "%3" is left alone.
QString RenameRefusal(const QString& oldName, const QString& newName, const QString& reason) {
  return QStringLiteral("Cannot rename %1 to %2: %3").arg(Quoted(oldName), Quoted(newName), reason);
}

// Where no trash can be set up, Qt still answers success after moving the file into the
// working directory's "files" folder. Such a move is undone, and counts as no trash.
bool MoveToTrash(const QString& hostPath) {
  QFile file(hostPath);
  if (!file.moveToTrash()) return false;
  // On success Qt sets the file's name to its place in the trash, so a relative path here is the
  // sign of the working directory fallback.
  QFileInfo trashed(file.fileName());
  if (trashed.isAbsolute()) return true;
  QFile::rename(trashed.filePath(), hostPath);
  // From "files/a.txt" this steps up to the folder that holds both "files" and "info", where the
  // record is "info/a.txt.trashinfo". rmdir removes empty folders only, so a folder that holds
  // anything else stays.
  QDir trash = trashed.dir();
  trash.cdUp();
  QFile::remove(trash.filePath(QStringLiteral("info/") + trashed.fileName() + QStringLiteral(".trashinfo")));
  for (const char* folder : {"files", "info"}) trash.rmdir(QLatin1String(folder));
  return false;
}

// Why an entry has no trash to go to, as the desktop's trash is found: the home trash for the
// home's file system, a trash folder at its top for any other.
QString NoTrashReason(const QString& hostPath) {
  // The containing folder is asked, not the entry, so a link is judged by the drive it lies on and
  // not by its target's.
  QStorageInfo drive(QFileInfo(hostPath).absolutePath());
  if (drive.rootPath() != QStorageInfo(QDir::homePath()).rootPath())
    return QStringLiteral("its drive, mounted at %1, has no trash folder for this user, and none can be made there")
        .arg(drive.rootPath());
  QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QString trash = QDir(dataFolder).filePath(QStringLiteral("Trash"));
  if (!QFileInfo(dataFolder).isDir())
    return QStringLiteral("the trash folder %1 cannot be made, as %2 does not exist").arg(trash, dataFolder);
  return QStringLiteral("the trash folder %1 cannot be made or written").arg(trash);
}

}  // namespace

EntryActions::EntryActions(Platform& platform, Dialogs& dialogs, QWidget* dialogParent)
    : platform_(platform), dialogs_(dialogs), dialogParent_(dialogParent), opener_(platform, dialogs, dialogParent) {}

// An empty answer means only that opening was begun: a failure to start, or a later one, is shown
// by the opener in a message box.
QString EntryActions::Open(const QString& hostPath) {
  std::optional<std::string> path = platform_.ProgramPath(QFile::encodeName(hostPath).toStdString());
  if (!path) return QStringLiteral("Cannot open %1: it lies on no drive.").arg(Quoted(hostPath));
  opener_.Open(*path, FolderOf(*path), QStringLiteral("the report"));
  return {};
}

QString EntryActions::Rename(const QString& hostPath, const QString& newName) {
  QFileInfo entry(hostPath);
  QString oldName = entry.fileName();
  if (newName == oldName) return {};
  if (newName.isEmpty()) return QStringLiteral("Cannot rename %1: the new name is empty.").arg(Quoted(oldName));
  // Without this check the name would act as a path: "sub/a.txt" would move the entry into another
  // folder, and "/tmp/a.txt" would replace the folder altogether.
  if (newName.contains(QLatin1Char('/')))
    return RenameRefusal(oldName, newName, QStringLiteral("a name cannot contain \"/\"."));
  return MoveTo(hostPath, entry.dir().filePath(newName));
}

QString EntryActions::MoveTo(const QString& hostPath, const QString& newHostPath) {
  QString oldName = QFileInfo(hostPath).fileName();
  QString newName = QFileInfo(newHostPath).fileName();
  std::optional<std::string> from = platform_.ProgramPath(QFile::encodeName(hostPath).toStdString());
  std::optional<std::string> to = platform_.ProgramPath(QFile::encodeName(newHostPath).toStdString());
  if (!from || !to) return RenameRefusal(oldName, newName, QStringLiteral("the folder lies on no drive."));
  if (*from == *to) return {};
  Result<void> renamed = platform_.RenameFile(*from, *to);
  if (renamed) return {};
  int error = renamed.Error().number;
  // Renaming a folder onto one that has content may fail with either number, so both get the same
  // wording.
  if (error == EEXIST || error == ENOTEMPTY)
    return RenameRefusal(oldName, newName, QStringLiteral("a file or folder of that name already exists."));
  return RenameRefusal(oldName, newName, SystemReason(error) + QLatin1Char('.'));
}

QString EntryActions::Delete(const QString& hostPath) {
  QString name = Quoted(QFileInfo(hostPath).fileName());
  // Enter may mean Yes here because the trash can be undone; the question in Discard, about
  // deleting for good, defaults to No.
  if (!dialogs_.Confirm(dialogParent_, QStringLiteral("Move %1 to the trash?").arg(name), Dialogs::Answer::kYes))
    return {};
  return Discard(hostPath).problem;
}

// Asks nothing, even before deleting for good when the trash fails. A companion that does not
// exist counts as done.
QString EntryActions::DiscardCompanion(const QString& hostPath) {
  if (!QFileInfo::exists(hostPath) || MoveToTrash(hostPath)) return {};
  std::optional<std::string> path = platform_.ProgramPath(QFile::encodeName(hostPath).toStdString());
  // A path on no drive becomes a "no such file" error, so that both failures share the message
  // below.
  Result<void> deleted = path ? platform_.DeleteFile(*path) : Result<void>(SystemError{ENOENT});
  if (deleted) return {};
  return QStringLiteral("Cannot delete %1: %2.")
      .arg(Quoted(QFileInfo(hostPath).fileName()), SystemReason(deleted.Error().number));
}

// Tries the trash without asking, so a caller that wants a question first puts it itself, as
// Delete does. A refusal of the second question gives no problem text, and so passes silently.
EntryActions::Discarded EntryActions::Discard(const QString& hostPath) {
  QFileInfo entry(hostPath);
  QString name = Quoted(entry.fileName());
  if (MoveToTrash(hostPath)) return {Disposal::kToTrash, {}};
  QString reason = NoTrashReason(hostPath);
  // isDir follows links, so a link to a folder is excepted here and may be deleted for good like a
  // file. A real folder is kept whenever the trash fails.
  bool isFolder = entry.isDir() && !entry.isSymLink();
  if (isFolder)
    return {Disposal::kKept, QStringLiteral("Cannot delete %1: it cannot be moved to the trash: %2.").arg(name, reason)};
  QString question = QStringLiteral("%1 cannot be moved to the trash: %2. Delete it for good?").arg(name, reason);
  if (!dialogs_.Confirm(dialogParent_, question, Dialogs::Answer::kNo)) return {};
  std::optional<std::string> path = platform_.ProgramPath(QFile::encodeName(hostPath).toStdString());
  if (!path) return {Disposal::kKept, QStringLiteral("Cannot delete %1: it lies on no drive.").arg(name)};
  Result<void> deleted = platform_.DeleteFile(*path);
  if (deleted) return {Disposal::kForGood, {}};
  return {Disposal::kKept, QStringLiteral("Cannot delete %1: %2.").arg(name, SystemReason(deleted.Error().number))};
}

}  // namespace driftmark
