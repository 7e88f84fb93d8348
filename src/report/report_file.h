#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "report/change_counts.h"
#include "scan/scan_host.h"

namespace driftmark {

// Where a report goes, and what it does where its name is taken.
using ReportPlace = NewFilePlace;

// A new dated report in reportDir, which is made when missing: "Changes Of C on 1962003,
// 143005.txt" at 19 June 2003, 14:30:05 for drive C, or the first free numbered name.
ReportPlace NewReportPlace(Platform& platform, const std::string& reportDir, const LocalTime& now,
                           const std::string& drivePath);
// The file at a program path that a user named: the report replaces a regular file there.
ReportPlace ChosenReportPlace(const std::string& path);

// Writes a report through write where no listing shows it, flushed to disk and named at its
// place once whole; returns the program path it took. Where write says it is not to be kept
// (false), nothing is named and the path is empty. A report that write leaves cut short by an
// IoError would pass for a complete or a cancelled one: nothing is left of it, the progress
// is set back and the error passed on.
std::string WriteReportFile(Platform& platform, ScanHost& host, const ReportPlace& place,
                            const std::function<bool(TextWriter& report)>& write);

// A pass of Find Changes or of a snapshot comparison for the drive at drivePath: its report,
// written by pass under a new dated name in reportDir, then the status that tells how it
// ended. A cancelled pass leaves no report, and the stop request set, as a cancelled snapshot
// does; so does a pass that a stop signal came during, though after its last poll. Returns the report's path, empty when cancelled; written takes what the pass wrote.
std::string WriteChangesFile(Platform& platform, ScanHost& host, const std::string& reportDir,
                             const std::string& drivePath, const LocalTime& now, ChangesWritten& written,
                             const std::function<ChangesWritten(TextWriter& report)>& pass);

}  // namespace driftmark
