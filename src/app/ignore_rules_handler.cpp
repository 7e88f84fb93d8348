#include <QFile>
#include <QStringList>

#include "app/main_window.h"
#include "app/rules_dialog.h"
#include "platform/io_error.h"
#include "platform/signing_key.h"
#include "snapshot/drive_rules.h"

namespace driftmark {

// A file of rules or settings that cannot be read is said and left as it is: the dialog would
// otherwise save an empty list over what its user wrote.
void TDriftmark::IgnoreRulesClick() {
  if (busy_ || !DrivePath.ends_with(":\\")) return;
  const std::string drive = DrivePath;
  IgnoreRules saved;
  DeepRequest deep;
  std::string keyPath;
  try {
    saved = SavedDriveRules(platform_, drive);
    deep = SavedDeepRequest(platform_, drive);
    keyPath = SavedKeyPath(platform_, drive);
  } catch (const IoError& error) {
    ReportError(error, error.Path());
    return;
  }
  QString note;
  if (!DataFolderRules(platform_, drive).Empty())
    note = QStringLiteral("The program's own Snapshots, Reports, letter table and rules are always left out of %1.")
               .arg(QString::fromStdString(drive));
  // A key file that is no public key is refused before anything is saved.
  auto save = [this, drive](const IgnoreRules& rules, const DeepRequest& deep, const QString& keyPath) {
    try {
      std::string key = QFile::encodeName(keyPath).toStdString();
      if (!key.empty()) PublicKeyFile(key);
      SaveDriveRules(platform_, drive, rules);
      SaveDeepRequest(platform_, drive, deep);
      SaveKeyPath(drive, platform_, key);
      return QString();
    } catch (const IoError& error) {
      std::optional<std::string> host = platform_.HostPath(error.Path());
      return QFile::decodeName(((host ? *host : error.Path()) + ": " + error.Reason()).c_str());
    }
  };
  auto* dialog =
      new RulesDialog(this, QString::fromStdString(drive), saved, QFile::decodeName(keyPath.c_str()), deep, note, save);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void TDriftmark::MoveMisplacedRulesFiles() {
  try {
    QStringList notes;
    for (const std::string& note : MoveMisplacedDriveFiles(platform_)) notes << QFile::decodeName(note.c_str());
    if (!notes.isEmpty()) ShowNote(notes.join(QLatin1Char(' ')));
  } catch (const IoError& error) {
    ReportError(error, error.Path());
  }
}

}  // namespace driftmark
