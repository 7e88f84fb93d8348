// The real window in a process of its own, for the tests that signal or kill the program: its
// drive C: and its working folder W: are the folders named on the command line, the clock and
// the free space are fixed, and the stop signals are watched as the program's own are.
//
//   driftmark_window_child DRIVE WORK ACTION [pause=N] [pause-path=PATH] [hidden]
//
// ACTION is idle, snapshot or find. The child prints "ready" once the window is shown, just
// before the action; with pause=N it prints "paused" at the Nth entry that the action looks up
// (with pause-path, the Nth look-up of the entry at that program path, such as C:\a.txt) and
// waits there (up to ten seconds, or until a stop signal arrives); "status: <status line>"
// once the action is done; "error: <text>" for every message box; "closed" when the window
// has closed. With hidden, new files wait under hidden names.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/stop_signal_watch.h"
#include "platform/stop_signals.h"
#include "support/test_platform.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Answers every question with no, and prints every message.
class PrintingDialogs : public driftmark::Dialogs {
 public:
  std::optional<QString> ChooseSnapshotToOpen(QWidget*, const QString&) override { return std::nullopt; }
  std::optional<QString> ChooseSnapshotName(QWidget*, const RenameStart&) override { return std::nullopt; }
  void ShowError(QWidget*, const QString& text) override { Say("error: " + text.toStdString()); }
  void ShowHint(QWidget*, const QString& text) override { Say("hint: " + text.toStdString()); }
  bool Confirm(QWidget*, const QString&, Answer) override { return false; }
};

bool actionStarted = false;

// Waits at the Nth look-up of the action (of the entry at onlyPath, where that is given) until
// a stop signal arrives, so that a test signals or kills the program in the middle of a walk.
void PauseAt(driftmark::testing::TestPlatform& platform, long pauseAt, const std::string& onlyPath) {
  platform.beforeLookup = [pauseAt, onlyPath, lookups = 0L](const std::string& path) mutable {
    if (!actionStarted || (!onlyPath.empty() && path != onlyPath) || ++lookups != pauseAt) return;
    Say("paused");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (driftmark::ReceivedStopSignal() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DRIVE WORK idle|snapshot|find [pause=N] [pause-path=PATH] [hidden]\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  driftmark::testing::TestPlatform platform;
  platform.AddDrive('C', argv[1]);
  platform.AddDrive('W', argv[2]);
  platform.workingFolder = "W:\\";
  platform.diskSpace["C:\\"] = {1000, 51000};
  long pauseAt = 0;
  std::string pausePath;
  for (int i = 4; i < argc; ++i) {
    std::string option = argv[i];
    if (option.starts_with("pause=")) pauseAt = std::stol(option.substr(6));
    if (option.starts_with("pause-path=")) pausePath = option.substr(11);
    if (option == "hidden") platform.hiddenNamesOnly = true;
  }
  if (pauseAt > 0) PauseAt(platform, pauseAt, pausePath);
  std::string action = argv[3];
  driftmark::TDriftmark window(platform, std::make_unique<PrintingDialogs>());
  driftmark::StopSignalWatch stopSignals(window);
  window.show();
  QTimer::singleShot(0, &window, [&] {
    Say("ready");
    actionStarted = true;
    if (action == "idle") return;
    if (action == "snapshot") window.TakeSnapClick();
    if (action == "find") window.FindChangesClick();
    Say("status: " + window.StatusText().toStdString());
  });
  int status = application.exec();
  Say("closed");
  return status;
}
