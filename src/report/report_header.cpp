#include "report/report_header.h"

#include "report/report_format.h"
#include "snapshot/dated_name.h"

namespace driftmark {
namespace {

// Characters, not bytes: a name or a date may hold UTF-8 sequences, and the rule is to look
// as long as the title.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text)
    if ((byte & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

std::string ReportName(char driveLetter, const LocalTime& now) {
  return DatedFileName(kReportNamePrefix, driveLetter, now);
}

void WriteReportHeader(TextWriter& report, std::string_view drivePath, std::string_view dateText,
                       std::string_view snapshotName) {
  std::string title(kReportTitleStart);
  title.append(drivePath).append(kTitleDateLabel).append(dateText);
  title.append(kTitleSnapshotLabel).append(snapshotName).append(kTitleEnd);
  std::string rule(CharacterCount(title), kReportRuleMark);
  report.WriteLine(rule);
  report.WriteLine(title);
  report.WriteLine(rule);
}

}  // namespace driftmark
