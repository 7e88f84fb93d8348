#pragma once

#include <QString>
#include <string>

class QWidget;

namespace driftmark {

class Dialogs;
class Platform;

// Opens files with the desktop's default application, and says in a message box when that
// failed: at once when the opener cannot be started, or when it ends with a failure, which
// may be long after, as an opener may wait for the application that it started.
class DesktopOpener {
 public:
  // The opener's end is watched for as long as parent lives.
  DesktopOpener(Platform& platform, Dialogs& dialogs, QWidget* parent);

  // path, workingFolder: program paths; what: the kind of file, "the report".
  void Open(const std::string& path, const std::string& workingFolder, const QString& what);

 private:
  Platform& platform_;
  Dialogs& dialogs_;
  QWidget* parent_;
};

}  // namespace driftmark
