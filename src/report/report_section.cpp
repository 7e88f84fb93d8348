#include "report/report_section.h"

#include <string>

namespace driftmark {

ReportSection::ReportSection(TextWriter& report, std::string_view title) : report_(report) {
  std::string rule(title.size(), '-');
  report_.WriteLine("");
  report_.WriteLine(rule);
  report_.WriteLine(title);
  report_.WriteLine(rule);
  report_.WriteLine("");
}

bool ReportSection::BeginEntry(std::string_view path) {
  ++entries_;
  report_.WriteLine(path);
  bool isFolder = !path.empty() && path.back() == '\\';
  if (isFolder) report_.WriteLine("");
  return !isFolder;
}

std::int64_t ReportSection::End() {
  if (entries_ == 0) {
    report_.WriteLine("No Changes");
    report_.WriteLine("");
  }
  return entries_;
}

}  // namespace driftmark
