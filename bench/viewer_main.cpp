// Opens one report of many changes in the change viewer and in a plain QPlainTextEdit, each
// in a process of its own under Qt's offscreen platform, and prints the time until the window
// is drawn and the peak memory of each, with their ratios. Nothing is asserted.
//   driftmark_bench_viewer [changes]          default 1000000
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "report/entry_writers.h"
#include "report/report_format.h"
#include "report/report_header.h"
#include "report/report_reader.h"
#include "report/report_section.h"
#include "viewer/change_viewer.h"

namespace driftmark::bench {
namespace {

// Lets the report writer write to a plain file; binary mode keeps its bytes unchanged.
class StreamFile : public OutputFile {
 public:
  explicit StreamFile(const std::string& path) : out_(path, std::ios::binary) {}
  void Write(std::string_view bytes) override { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
  void Close() override { out_.close(); }

 private:
  std::ofstream out_;
};

class StreamInput : public InputFile {
 public:
  explicit StreamInput(const std::string& path) : in_(path, std::ios::binary) {}
  // The last block comes back short, and a read at the end of the file returns 0.
  std::size_t Read(char* buffer, std::size_t size) override {
    in_.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::ifstream in_;
};

// A third of the changes in each section, a thousand files to a folder.
void WriteReport(const std::string& path, long changes) {
  TextWriter report(std::make_unique<StreamFile>(path));
  WriteReportHeader(report, "C:\\", "1/1/2026", "Snap Of C on 1112025, 120000.txt");
  std::string_view titles[] = {kNewFilesTitle, kModifiedFilesTitle, kDeletedTitle};
  CurrentValues now{"4096 [-----A---]", "1-1-2026", "12:0:0:0", "1-1-2026", "12:30:0:500"};
  const char* stored = "FS: 2048 [-----A---] CD: 1-1-2025 CDTime: 12:0:0:0 MD: 1-6-2025 MDTime: 9:15:0:0";
  for (int section = 0; section < 3; ++section) {
    ReportSection written(report, titles[section]);
    // The sections take turns by number: with 10 changes, section 0 gets 0, 3, 6 and 9, section 1
    // gets 1, 4 and 7. As i grows by 3, dividing by 3000 starts a new folder after a thousand
    // files of the section.
    for (long i = section; i < changes; i += 3) {
      std::string entry = "C:\\data\\s" + std::to_string(section) + "\\f" + std::to_string(i / 3000) + "\\file" +
                          std::to_string(i) + ".bin";
      written.BeginEntry(entry);
      if (section == 0) WriteNewFileEntry(now, report);
      if (section == 1) WriteModifiedFileEntry(now, report, stored);
      if (section == 2) WriteDeletedFileEntry(report, stored);
    }
    written.End();
  }
  // The report must be complete on disk before main measures it and the child processes read it.
  report.Close();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The high-water mark of the whole process, in kilobytes on Linux. It never goes down, so two ways
// of opening measured in one process would spoil each other's figure.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One way of opening the report, in this process: prints seconds and peak kilobytes.
int Open(int argc, char** argv, const std::string& how, const std::string& path) {
  // Qt needs the application before any widget. The clock starts after it, so Qt's start-up is
  // left out of the seconds, though its memory is part of the peak.
  QApplication application(argc, argv);
  auto start = std::chrono::steady_clock::now();
  // Declared after the application, so the window is destroyed before it.
  std::unique_ptr<QWidget> window;
  if (how == "viewer") {
    ReportIndex index = ReadReport(std::make_unique<StreamInput>(path), path);
    window = std::make_unique<ChangeViewer>(std::move(index), QStringLiteral("bench"), ViewerActions{});
  } else {
    QFile file(QString::fromStdString(path));
    // Nothing is printed on this path, which the parent notices as a failed run.
    if (!file.open(QIODevice::ReadOnly)) return 1;
    auto* text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(file.readAll()));
    window.reset(text);
  }
  window->resize(1000, 700);
  window->show();
  // Handles the events waiting after show, the first painting among them, and returns, where exec
  // would wait for the window to close.
  QApplication::processEvents();
  // Run parses this line, so the format and the order of the two numbers must match its fscanf.
  std::printf("%.3f %ld\n", Seconds(start), PeakKilobytes());
  return 0;
}

struct Measured {
  double seconds = 0;
  long kilobytes = 0;
};

// Starts this same program again with --open and reads the two numbers from its output. The quotes
// keep a path with blanks in one argument. On failure a message goes to stderr and the run goes on
// with whatever was read, zeros if nothing was.
Measured Run(const char* self, const std::string& how, const std::string& path) {
  std::string command = std::string(self) + " --open " + how + " '" + path + "'";
  Measured measured;
  FILE* out = popen(command.c_str(), "r");
  if (!out || std::fscanf(out, "%lf %ld", &measured.seconds, &measured.kilobytes) != 2) std::fprintf(stderr, "%s failed\n", how.c_str());
  // Waits for the child to end, so the two measurements do not overlap and the report can be
  // deleted after them.
  if (out) pclose(out);
  return measured;
}

}  // namespace
}  // namespace driftmark::bench

int main(int argc, char** argv) {
  using namespace driftmark::bench;
  // The final 0 keeps a platform already set in the environment. The children inherit the
  // variable.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The child's way in, taken before the first argument is read as a number of changes.
  if (argc == 4 && std::string(argv[1]) == "--open") return Open(argc, argv, argv[2], argv[3]);
  long changes = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/driftmark-bench-report.txt";
  WriteReport(path, changes);
  // Opened at the end, so the position is the file's size in bytes.
  std::ifstream sized(path, std::ios::binary | std::ios::ate);
  double megabytes = static_cast<double>(sized.tellg()) / 1e6;
  Measured viewer = Run(argv[0], "viewer", path);
  Measured text = Run(argv[0], "text", path);
  std::remove(path.c_str());
  std::printf("report: %ld changes, %.1f MB\n", changes, megabytes);
  std::printf("change viewer: %.2f s, peak %.1f MB (%.2f x the report)\n", viewer.seconds, viewer.kilobytes / 1e3,
              viewer.kilobytes / 1e3 / megabytes);
  std::printf("QPlainTextEdit: %.2f s, peak %.1f MB\n", text.seconds, text.kilobytes / 1e3);
  std::printf("viewer / text: time %.2f, memory %.2f\n", viewer.seconds / text.seconds,
              static_cast<double>(viewer.kilobytes) / static_cast<double>(text.kilobytes));
  return 0;
}
