// The snapshot walk run by the real window (offscreen), to compare with the headless walk:
//   driftmark_bench_window TREE WORK
// prints "key value" lines as the headless phases do.
#include <sys/stat.h>

#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "bench_platform.h"

namespace {

// No dialog may wait for a person: an error, or a hint of what is missing, ends the run.
class FailingDialogs : public driftmark::Dialogs {
 public:
  std::optional<QString> ChooseSnapshotToOpen(QWidget*, const QString&) override { return std::nullopt; }
  std::optional<QString> ChooseSnapshotName(QWidget*, const RenameStart&) override { return std::nullopt; }
  void ShowError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "driftmark_bench_window: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
  }
  void ShowHint(QWidget* parent, const QString& text) override { ShowError(parent, text); }
  bool Confirm(QWidget*, const QString&, Answer) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: driftmark_bench_window TREE WORK\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt wants a private runtime folder; the work folder holds one rather than warn each run.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    std::string runtime = std::string(argv[2]) + "/runtime";
    mkdir(runtime.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.c_str());
  }
  QApplication application(argc, argv);
  std::setlocale(LC_ALL, "");
  driftmark::bench::BenchPlatform platform(argv[1], argv[2]);
  driftmark::TDriftmark window(platform, std::make_unique<FailingDialogs>());
  window.show();
  QApplication::processEvents();
  auto start = std::chrono::steady_clock::now();
  window.TakeSnapClick();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.6f\npath %s\nfolders %lld\nfiles %lld\ncancelled %d\n", seconds,
              platform.HostPath(window.CurrentSnapshotPath).value_or("").c_str(),
              static_cast<long long>(window.SnapshotFolderCount), static_cast<long long>(window.SnapshotFileCount),
              window.StopRequestedFlag ? 1 : 0);
  return 0;
}
