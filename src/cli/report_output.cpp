/*
 * Sends what a pass produces to standard output, to a file the user names, or to the pass's own
 * folder. Standard output is wrapped as an OutputFile, so that the code writing a report or event
 * lines need not know where they go. The pass itself comes in as a callback, and its result is
 * returned together with the path written, if there is one.
 */
#include "cli/report_output.h"

#include <cerrno>

#include "cli/change_events.h"
#include "cli/host_paths.h"
#include "platform/io_error.h"
#include "platform/stop_signals.h"

namespace driftmark {
namespace {

// Keeps a reference, so the stream must outlive it; Close flushes the stream and leaves it open.
class StreamOutputFile : public OutputFile {
 public:
  explicit StreamOutputFile(std::ostream& out) : out_(out) {}

  void Write(std::string_view bytes) override {
    // Cleared first, so that Check does not blame an error number left by an earlier call. A
    // stream that had already failed writes nothing and sets none, and is then told as EIO.
    errno = 0;
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check();
  }
  void Close() override {
    errno = 0;
    out_.flush();
    Check();
  }

 private:
  void Check() {
    if (!out_) throw IoError("standard output", errno != 0 ? errno : EIO);
  }

  std::ostream& out_;
};

// Where a report goes that nobody reads: the change events stand in for it.
class DiscardedFile : public OutputFile {
 public:
  void Write(std::string_view) override {}
  void Close() override {}
};

}  // namespace

std::unique_ptr<OutputFile> StandardOutputFile(std::ostream& out) { return std::make_unique<StreamOutputFile>(out); }

ReportPlace ChosenPlace(Platform& platform, const std::string& hostPath) {
  return ChosenReportPlace(ProgramPathOf(platform, hostPath));
}

ReportWritten WriteReportAsAsked(const std::string& output, Platform& platform, ScanHost& host, std::ostream& out,
                                 const std::function<ReportWritten()>& inReportsFolder,
                                 const std::function<ChangesWritten(TextWriter& report)>& writeInto) {
  if (output.empty()) return inReportsFolder();
  ReportWritten report;
  // Refers to the base part of report, so assigning the pass's result fills that part and leaves
  // path alone.
  ChangesWritten& written = report;
  if (output == "-") {
    TextWriter standardOutput(StandardOutputFile(out));
    written = writeInto(standardOutput);
    standardOutput.Close();
    return report;
  }
  // A cancelled report, or one finished after a stop signal, takes no file's place.
  report.path = WriteReportFile(platform, host, ChosenPlace(platform, output),
                                [&](TextWriter& file) {
                                  written = writeInto(file);
                                  return !written.cancelled && ReceivedStopSignal() == 0;
                                });
  return report;
}

ReportWritten WriteEventsAsAsked(const std::string& output, Platform& platform, std::ostream& out,
                                 const std::function<ChangesWritten(ChangeSink& sink, TextWriter& report)>& pass) {
  TextWriter discarded(std::make_unique<DiscardedFile>());
  ReportWritten report;
  ChangesWritten& written = report;
  std::unique_ptr<NewFile> named;
  if (!output.empty() && output != "-") {
    ReportPlace place = ChosenPlace(platform, output);
    named = platform.CreateNewFile(place);
  }
  // Just one of named and standardOutput is set, so the reference below is valid either way; both
  // are declared before lines, which uses the file, and so outlive it.
  std::unique_ptr<OutputFile> standardOutput = named ? nullptr : StandardOutputFile(out);
  OutputFile& file = named ? *named : *standardOutput;
  ChangeEventLines lines(file, platform.Drives(), [&platform] { return platform.Now(); });
  written = pass(lines, discarded);
  // A cancelled file, or one finished after a stop signal, is never named: it goes unclosed.
  if (named && (written.cancelled || ReceivedStopSignal() != 0)) return report;
  // Lines still held must reach the file before it is closed, and path is set only after Close has
  // returned without throwing.
  lines.Flush();
  file.Close();
  if (named) report.path = named->Path();
  return report;
}

}  // namespace driftmark
