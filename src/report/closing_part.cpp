#include "report/closing_part.h"

#include <cstring>

#include "report/entry_writers.h"
#include "report/report_section.h"

namespace driftmark {

void WriteUnreadFolders(TextWriter& report, const std::vector<UnreadFolder>& folders) {
  if (folders.empty()) return;
  WriteHeading(report, "Folders Not Read Fully");
  report.WriteLine(
      "Their listings failed: their files are reported neither as new nor as deleted, and the new files of "
      "subfolders that their listings did not give are missing.");
  report.WriteLine("");
  for (const UnreadFolder& folder : folders) {
    report.WriteLine(folder.path);
    WriteDetail(report, std::strerror(folder.error.number));
    report.WriteLine("");
  }
}

}  // namespace driftmark
