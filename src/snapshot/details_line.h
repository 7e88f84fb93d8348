#pragma once

#include <cstdint>
#include <string>

#include "platform/local_times.h"
#include "platform/records.h"

namespace driftmark {

// "5-1-2003": day, month and year without leading zeros.
void AppendDate(std::string& text, const LocalTime& time);
// "9:7:3:120": hours, minutes, seconds and milliseconds without leading zeros.
void AppendTime(std::string& text, const LocalTime& time);
// The 11-character attribute code, such as "[-R---A---]".
void AppendAttributeCode(std::string& text, std::uint32_t attributes);
void AppendNumber(std::string& text, std::uint64_t number);
// "05": the last two digits of a number, a leading zero kept.
void AppendTwoDigits(std::string& text, int number);

// The details line of a file: "FS: 512 [-R---A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: ...".
std::string DescribeFile(const DirectoryRecord& record);
// The same, with the times converted through a scan's own cache of the zone.
void AppendDetailsLine(std::string& text, const DirectoryRecord& record, LocalTimes& localTimes);

}  // namespace driftmark
