#pragma once

#include <memory>
#include <string>

#include "platform/text_file.h"
#include "report/report_index.h"

namespace driftmark {

// Reads a report that Find Changes, `changes` or `diff` wrote, of this version or an earlier
// one, into an index. A file that is no such report, or one that was cut short or damaged,
// throws IoError naming the file and, where one is to blame, the line. Lines may end with
// CR LF, a lone LF or a lone CR.
ReportIndex ReadReport(std::unique_ptr<InputFile> file, const std::string& path);

}  // namespace driftmark
