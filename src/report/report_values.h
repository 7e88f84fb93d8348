#pragma once

#include <cstdint>
#include <string_view>

#include "platform/records.h"
#include "report/report_index.h"

namespace driftmark {

// The values of a report's detail lines, read back. A text that is not such a value (a damaged
// snapshot's token) reads as unknown: false, or kNoTime.

// "18446744073709551615" at most.
bool ReadSize(std::string_view text, std::uint64_t& size);
// "[-----A---]" into the nine characters between the brackets.
bool ReadAttributeCode(std::string_view text, char (&code)[9]);
// A date "19-6-2003" and a time "14:30:5:0" as one local calendar time, or kNoTime.
std::int64_t ReadDateAndTime(std::string_view date, std::string_view time);

// The calendar time of ReadDateAndTime back to its parts.
LocalTime CalendarTimeOf(std::int64_t time);

// Fills the entry's values from one detail line of a file entry, without its 20 blanks. A line
// of no form that entries write is passed over.
void ReadDetailLine(std::string_view text, ReportEntry& entry);

}  // namespace driftmark
