#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "scan/scan_host.h"

namespace driftmark {

// The path of a new report in reportDir, which is made when missing: "Changes Of C on
// 1962003, 143005.txt" for drive C at 19 June 2003, 14:30:05.
std::string NewReportPath(Platform& platform, const std::string& reportDir, const std::string& drivePath,
                          const LocalTime& now);

// Creates the report file at path, fills it through write and returns the path written. A
// report that write leaves cut short by an IoError would pass for a complete or a cancelled
// one: it is removed, the progress set back, and the error passed on.
std::string WriteReportFile(Platform& platform, ScanHost& host, const std::string& path,
                            const std::function<void(TextWriter& report)>& write);

}  // namespace driftmark
