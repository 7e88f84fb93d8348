#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace driftmark {

// A snapshot's head, its first three lines: the used bytes, an empty line, and the folder
// entry of its drive's root ("Directory: C:\"). Told apart from the heads of the program's
// other files, so that a file that is no snapshot is named for what it is.

// A report of changes starts with a rule of kReportRuleMark over its title, which starts
// with kReportTitleStart. The rest of the report's format is in report/report_format.h.
inline constexpr char kReportRuleMark = '-';
inline constexpr std::string_view kReportTitleStart = "Report of Changes on ";

// Whether a file's first two lines (or more) are the head of a report of changes.
bool IsReportHead(const std::vector<std::string>& firstLines);

// Why a file is no snapshot, in plain words, from its first three lines and whether it is
// empty; empty when they are a snapshot's head, of whichever drive.
std::string WhyNoSnapshot(const std::vector<std::string>& firstLines, bool emptyFile);

// The root of the drive that the snapshot at path is of, such as "C:\". Throws IoError
// naming the file and why it is no snapshot, or why it cannot be read.
std::string SnapshotDriveOf(Platform& platform, const std::string& path);

}  // namespace driftmark
