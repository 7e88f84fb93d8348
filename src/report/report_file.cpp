#include "report/report_file.h"

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "platform/stop_signals.h"
#include "report/report_header.h"
#include "scan/status_texts.h"

namespace driftmark {

ReportPlace NewReportPlace(Platform& platform, const std::string& reportDir, const LocalTime& now,
                           const std::string& drivePath) {
  std::string folder = WithTrailingSeparator(reportDir);
  if (!platform.DirectoryExists(folder)) platform.CreateDirectory(folder);
  return {folder, ReportName(drivePath.empty() ? '-' : drivePath[0], now)};
}

ReportPlace ChosenReportPlace(const std::string& path) {
  std::size_t nameStart = path.rfind('\\') + 1;
  return {path.substr(0, nameStart), path.substr(nameStart), NameTaken::kReplaced};
}

std::string WriteReportFile(Platform& platform, ScanHost& host, const ReportPlace& place,
                            const std::function<bool(TextWriter& report)>& write) {
  std::unique_ptr<NewFile> created =
      platform.CreateNewFile(place);
  NewFile& file = *created;
  TextWriter report(std::move(created));
  try {
    if (!write(report)) return "";
    report.Close();
  } catch (const IoError&) {
    host.SetProgressPosition(1);
    throw;
  }
  return file.Path();
}

std::string WriteChangesFile(Platform& platform, ScanHost& host, const std::string& reportDir,
                             const std::string& drivePath, const LocalTime& now, ChangesWritten& written,
                             const std::function<ChangesWritten(TextWriter& report)>& pass) {
  ReportPlace place = NewReportPlace(platform, reportDir, now, drivePath);
  // A report of its header alone would be listed among the finished ones, as the newest. A
  // stop signal that came after the pass's last poll, while its sections were written, is a
  // Stop all the same: the program is ending as asked, not with a report left behind.
  std::string path = WriteReportFile(platform, host, place, [&](TextWriter& report) {
    written = pass(report);
    if (ReceivedStopSignal() != 0) written.cancelled = true;
    return !written.cancelled;
  });
  host.ShowStatus(FinishedScanningText(drivePath) + NotCheckedNote(written.FoldersNotChecked()));
  host.SetProgressPosition(1);
  if (!written.cancelled) return path;
  host.ShowStatus(AbortedScanningText(drivePath));
  // The window's repaints show how the last scan ended by the stop request: an Escape alone
  // would leave "Finished scanning: " there.
  host.SetStopRequested(true);
  return path;
}

}  // namespace driftmark
