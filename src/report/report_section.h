#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text_file.h"

namespace driftmark {

// The five heading lines of a part of a report: an empty line, a rule of "-" as long as the
// title, the title, the rule again and an empty line.
void WriteHeading(TextWriter& report, std::string_view title);

// One section of a report. Made, it writes its heading. Its end writes "No Changes" and an
// empty line when no entry came between.
class ReportSection {
 public:
  ReportSection(TextWriter& report, std::string_view title);

  // Writes an entry's path. A folder (the path ends with a backslash) is then done with an
  // empty line; for a file the answer is true and the caller writes its detail lines.
  bool BeginEntry(std::string_view path);
  // Writes an entry's path alone, a folder's too: the caller writes its detail lines and the
  // empty line that ends it.
  void BeginDetailedEntry(std::string_view path);
  // Returns the number of entries that the section lists.
  std::int64_t End();

 private:
  TextWriter& report_;
  std::int64_t entries_ = 0;
};

}  // namespace driftmark
