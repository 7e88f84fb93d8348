/*
 * Writes the deleted entries in the list's name order; BeginEntry decides whether stored values
 * follow a path, and End yields the returned count.
 */
#include "report/deleted_section.h"

#include "report/entry_writers.h"
#include "report/report_format.h"
#include "report/report_section.h"

namespace driftmark {

std::int64_t WriteDeletedSection(TextWriter& report, const ChangeList& deleted) {
  ReportSection section(report, kDeletedTitle);
  deleted.ForEach([&](const ChangeEntry& entry) {
    if (section.BeginEntry(entry.path)) WriteDeletedFileEntry(report, entry.stored);
  });
  return section.End();
}

}  // namespace driftmark
