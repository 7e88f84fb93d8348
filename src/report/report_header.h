#pragma once

#include <string>
#include <string_view>

#include "platform/records.h"
#include "platform/text_file.h"

namespace driftmark {

inline constexpr std::string_view kReportNamePrefix = "Changes Of ";

// "Changes Of C on 1962003, 143005.txt" for drive C on 19 June 2003 at 14:30:05.
std::string ReportName(char driveLetter, const LocalTime& now);

// The three header lines: the title "Report of Changes on C:\ as at <date> compared against
// "<snapshot name>"" framed above and below by a line of "-" as long as the title.
void WriteReportHeader(TextWriter& report, std::string_view drivePath, std::string_view dateText,
                       std::string_view snapshotName);

}  // namespace driftmark
