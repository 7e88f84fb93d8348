/*
 * The report is read into an index before any window exists, so a failed read shows its error,
 * returns null and has nothing to undo. After that the viewer owns the index and asks for folders
 * and the report text through callbacks.
 */
#include "app/change_viewer_opener.h"

#include <QFile>
#include <QString>
#include <memory>

#include "app/desktop_opener.h"
#include "app/dialogs.h"
#include "platform/io_error.h"
#include "platform/platform.h"
#include "platform/program_path.h"
#include "report/report_reader.h"
#include "viewer/change_viewer.h"

namespace driftmark {

ChangeViewer* OpenChangeViewer(Platform& platform, Dialogs& dialogs, const std::string& reportPath, QWidget* parent) {
  ReportIndex index;
  try {
    index = ReadReport(platform.OpenFile(reportPath), reportPath);
  } catch (const IoError& error) {
    // A report is one of the program's own files: named by its host path, as the window names them.
    std::optional<std::string> host = platform.HostPath(error.Path());
    dialogs.ShowError(parent, QFile::decodeName(((host ? *host : error.Path()) + ": " + error.Reason()).c_str()));
    return nullptr;
  }
  // The viewer takes its actions in the constructor, while the opener needs the viewer as its
  // parent. This shared slot breaks the circle: it is empty until the viewer exists, so neither
  // opening action may run before it is filled.
  auto opener = std::make_shared<std::unique_ptr<DesktopOpener>>();
  ViewerActions actions;
  std::string reportFolder = FolderOf(reportPath);
  actions.openFolder = [opener](const std::string& folder) {
    (*opener)->Open(folder, folder, QStringLiteral("the folder"));
  };
  actions.openReportAsText = [opener, reportPath, reportFolder] {
    (*opener)->Open(reportPath, reportFolder, QStringLiteral("the report"));
  };
  actions.hostPath = [&platform](const std::string& path) { return platform.HostPath(path).value_or(path); };
  auto* viewer = new ChangeViewer(std::move(index), QString::fromStdString(NameOf(reportPath)), std::move(actions), parent);
  // Closing deletes the viewer, so a caller may not use the returned pointer after that.
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  *opener = std::make_unique<DesktopOpener>(platform, dialogs, viewer);
  viewer->show();
  return viewer;
}

}  // namespace driftmark
