#include "report/deleted_section.h"

#include "report/entry_writers.h"
#include "report/report_format.h"
#include "report/report_section.h"

namespace driftmark {

std::int64_t WriteDeletedSection(TextWriter& report, const ChangeList& deleted) {
  ReportSection section(report, kDeletedTitle);
  deleted.ForEach([&](std::string_view path, std::string_view details, std::string_view) {
    if (section.BeginEntry(path)) WriteDeletedFileEntry(report, details);
  });
  return section.End();
}

}  // namespace driftmark
