/*
 * Writes the frame around the entries of a report part: making a ReportSection puts out the
 * heading, the caller then adds entries, and End, called once after the last, fills a section that
 * stayed empty.
 */
#include "report/report_section.h"

#include <string>

#include "report/report_format.h"

namespace driftmark {

void WriteHeading(TextWriter& report, std::string_view title) {
  std::string rule(title.size(), kReportRuleMark);
  report.WriteLine("");
  report.WriteLine(rule);
  report.WriteLine(title);
  report.WriteLine(rule);
  report.WriteLine("");
}

ReportSection::ReportSection(TextWriter& report, std::string_view title) : report_(report) {
  WriteHeading(report_, title);
}

bool ReportSection::BeginEntry(std::string_view path) {
  BeginDetailedEntry(path);
  // An empty path has no last character to look at, so it counts as a file's.
  bool isFolder = !path.empty() && path.back() == '\\';
  if (isFolder) report_.WriteLine("");
  return !isFolder;
}

void ReportSection::BeginDetailedEntry(std::string_view path) {
  ++entries_;
  report_.WriteLine(path);
}

std::int64_t ReportSection::End() {
  if (entries_ == 0) {
    report_.WriteLine(kNoChanges);
    report_.WriteLine("");
  }
  return entries_;
}

}  // namespace driftmark
