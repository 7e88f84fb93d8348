#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/change_viewer_opener.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/stop_signal_watch.h"
#include "platform/linux_platform.h"
#include "platform/stop_signals.h"
#include "platform/version.h"
#include "report/working_folders.h"

namespace {

// Without a display the toolkit would stop with an error that tells a user little.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Print this help and exit."));
const QCommandLineOption kVersion(QStringLiteral("version"), QStringLiteral("Print the version and exit."));
const QCommandLineOption kChanges(QStringLiteral("changes"),
                                  QStringLiteral("Show the changes that a report lists, in the change viewer alone."),
                                  QStringLiteral("REPORT"));

// The program's own options. The toolkit's (-platform, -style, ...) are single-dash words,
// read as such so that they can be told apart, and taken out by the toolkit before the window
// checks what is left.
void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "\nRecords a drive's file tree in a snapshot file, and later compares the drive with it,\n"
      "writing a report of the files and folders that are new, modified or deleted since.\n"
      "Everything happens in the window. An installed copy keeps snapshots and reports in\n"
      "~/.local/share/driftmark (or $XDG_DATA_HOME/driftmark), a built one beside itself.\n"
      "\n"
      "Example, on a machine without a display:\n"
      "  xvfb-run -a driftmark"));
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(kHelp);
  parser.addOption(kVersion);
  parser.addOption(kChanges);
}

// Answers --help and --version, which need no display; nothing when the window is wanted.
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
  QCoreApplication console(argc, argv);
  QCommandLineParser parser;
  DescribeOptions(parser);
  // The toolkit's options are still among the arguments here: what is wrong is told later.
  parser.parse(console.arguments());
  if (parser.isSet(kHelp)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return EXIT_SUCCESS;
  }
  if (parser.isSet(kVersion)) {
    std::printf("driftmark %s\n", driftmark::kProgramVersion);
    return EXIT_SUCCESS;
  }
  return std::nullopt;
}

// Whether what the toolkit left of the arguments is understood; if not, says so.
bool ArgumentsUnderstood(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  QString problem;
  if (!parser.parse(arguments)) {
    problem = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    problem = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
  }
  if (problem.isEmpty()) return true;
  std::fprintf(stderr, "driftmark: %s\nTry 'driftmark --help' for more information.\n", qPrintable(problem));
  return false;
}

// The icon from the program's resources, in every size they hold.
QIcon ProgramIcon() {
  QIcon icon;
  QDir folder(QStringLiteral(":/icons"));
  for (const QString& name : folder.entryList(QDir::Files)) icon.addFile(folder.filePath(name));
  return icon;
}

// The change viewer over a report given on the command line, until it is closed.
int ShowChanges(driftmark::Platform& platform, const QString& report) {
  std::string host = QFile::encodeName(QFileInfo(report).absoluteFilePath()).toStdString();
  std::optional<std::string> path = platform.ProgramPath(host);
  if (!path) {
    std::fprintf(stderr, "driftmark: %s: it lies on no drive that Driftmark lists\n", host.c_str());
    return 1;
  }
  driftmark::DesktopDialogs dialogs;
  if (!driftmark::OpenChangeViewer(platform, dialogs, *path, nullptr)) return 1;
  return QApplication::exec();
}

// The --changes option's report, or empty.
QString ChangesOption(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.parse(arguments);
  return parser.value(kChanges);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = AnswerWithoutWindow(argc, argv)) return *status;
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "Driftmark needs a graphical display, and this session has none; "
                 "to start it on a virtual display, run: xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }
  QApplication application(argc, argv);
  if (!ArgumentsUnderstood(application.arguments())) return 2;
  // Desktops match the window to its menu entry, and so to its icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.driftmark.Driftmark"));
  QApplication::setWindowIcon(ProgramIcon());
  // Dates, and the order of names, follow the user's locale.
  std::setlocale(LC_ALL, "");
  driftmark::LinuxPlatform platform(driftmark::LettersWithFiles);
  if (QString report = ChangesOption(application.arguments()); !report.isEmpty()) return ShowChanges(platform, report);
  driftmark::TDriftmark window(platform);
  driftmark::StopSignalWatch stopSignals(window);
  window.show();
  int status = application.exec();
  driftmark::EndByReceivedStopSignal();
  return status;
}
