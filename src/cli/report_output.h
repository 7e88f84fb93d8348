#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "report/change_counts.h"
#include "report/change_sink.h"
#include "report/report_file.h"
#include "scan/scan_host.h"

namespace driftmark {

// Standard output as a report's file: a write that fails (a full disk behind a redirection) is
// an IoError naming it.
std::unique_ptr<OutputFile> StandardOutputFile(std::ostream& out);

// The place of a file that the user names by a host path (-o FILE, --metrics FILE): what is
// written there takes the place of a regular file of that name once whole; a link, FIFO,
// device or folder of that name is refused as the file is created, before anything is walked.
ReportPlace ChosenPlace(Platform& platform, const std::string& hostPath);

// A report written where the user asked for it.
struct ReportWritten : ChangesWritten {
  std::string path;  // a program path; empty for standard output
};

// Writes a report to -o FILE (a host path), to standard output for "-", or else, when output
// is empty, by the pass's own way into its Reports folder (inReportsFolder). writeInto writes
// the whole report into an open one.
ReportWritten WriteReportAsAsked(const std::string& output, Platform& platform, ScanHost& host, std::ostream& out,
                                 const std::function<ReportWritten()>& inReportsFolder,
                                 const std::function<ChangesWritten(TextWriter& report)>& writeInto);

// Writes a pass's changes as lines of JSON (ChangeEventLines) to -o FILE (a host path), whole
// as a report is, or else to standard output as they are found. The pass tells sink each
// change; the report it writes goes nowhere.
ReportWritten WriteEventsAsAsked(const std::string& output, Platform& platform, std::ostream& out,
                                 const std::function<ChangesWritten(ChangeSink& sink, TextWriter& report)>& pass);

}  // namespace driftmark
