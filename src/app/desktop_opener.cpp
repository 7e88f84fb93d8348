#include "app/desktop_opener.h"

#include <QFile>
#include <QSocketNotifier>
#include <QWidget>
#include <memory>

#include "app/dialogs.h"
#include "platform/platform.h"
#include "platform/program_path.h"

namespace driftmark {

namespace {

// Names the file and the folder it is in, so that the user can open it another way. Shown
// once the current event is done: the handler that opened the file may be in the middle of
// its work.
void TellFailure(Platform& platform, Dialogs& dialogs, QWidget* parent, const std::string& path, const QString& what,
                 const std::string& reason) {
  QString name = QString::fromStdString(NameOf(path));
  QString folder = QFile::decodeName(platform.HostPath(FolderOf(path)).value_or(FolderOf(path)).c_str());
  QString text = QStringLiteral("Cannot open %1 \"%2\" with the desktop's default application: %3.\nIt is in the folder %4")
                     .arg(what, name, QString::fromStdString(reason), folder);
  QMetaObject::invokeMethod(
      parent, [&dialogs, parent, text] { dialogs.ShowError(parent, text); }, Qt::QueuedConnection);
}

}  // namespace

DesktopOpener::DesktopOpener(Platform& platform, Dialogs& dialogs, QWidget* parent)
    : platform_(platform), dialogs_(dialogs), parent_(parent) {}

void DesktopOpener::Open(const std::string& path, const std::string& workingFolder, const QString& what) {
  std::shared_ptr<Opener> opener = platform_.OpenWithDefaultApp(path, workingFolder);
  int end = opener->EndDescriptor();
  if (end < 0) {
    if (std::optional<std::string> failure = opener->Failure())
      TellFailure(platform_, dialogs_, parent_, path, what, *failure);
    return;
  }
  auto* watch = new QSocketNotifier(end, QSocketNotifier::Read, parent_);
  QObject::connect(watch, &QSocketNotifier::activated, parent_,
                   [&platform = platform_, &dialogs = dialogs_, parent = parent_, watch, opener, path, what] {
                     watch->setEnabled(false);
                     watch->deleteLater();
                     if (std::optional<std::string> failure = opener->Failure())
                       TellFailure(platform, dialogs, parent, path, what, *failure);
                   });
}

}  // namespace driftmark
