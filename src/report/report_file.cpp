#include "report/report_file.h"

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "report/report_header.h"

namespace driftmark {

std::string NewReportPath(Platform& platform, const std::string& reportDir, const std::string& drivePath,
                          const LocalTime& now) {
  std::string folder = WithTrailingSeparator(reportDir);
  if (!platform.DirectoryExists(folder)) platform.CreateDirectory(folder);
  return folder + ReportName(drivePath.empty() ? '-' : drivePath[0], now);
}

std::string WriteReportFile(Platform& platform, ScanHost& host, const std::string& path,
                            const std::function<void(TextWriter& report)>& write) {
  TextWriter report(platform.CreateFile(path, false));
  try {
    write(report);
    report.Close();
  } catch (const IoError&) {
    platform.DeleteFile(path);
    host.SetProgressPosition(1);
    throw;
  }
  return path;
}

}  // namespace driftmark
