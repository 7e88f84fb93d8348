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
  hasEntries_ = true;
  report_.WriteLine(path);
  bool isFolder = !path.empty() && path.back() == '\\';
  if (isFolder) report_.WriteLine("");
  return !isFolder;
}

void ReportSection::End() {
  if (hasEntries_) return;
  report_.WriteLine("No Changes");
  report_.WriteLine("");
}

}  // namespace driftmark
