#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/records.h"

namespace driftmark {

// Times are written from 1 January 1601 0:00:00.000 to 31 December 9999 23:59:59.999, local
// time, so that every date has a year of four digits and reads back as a date: a time outside
// those years, which a damaged or crafted disk may record (some file systems keep any 64-bit
// second), is written as the nearer of the two.
inline constexpr LocalTime kFirstWrittenTime{1601, 1, 1, 0, 0, 0, 0};
inline constexpr LocalTime kLastWrittenTime{9999, 12, 31, 23, 59, 59, 999};
// A local reading brought into those years.
LocalTime WithinWrittenYears(const LocalTime& local);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
void CivilFromDays(std::int64_t days, LocalTime& date);

// File times in local time, exactly as LocalTimeOf gives them, for a scan that converts
// millions: localtime_r costs about a thousand instructions, so the zone's offset is kept per
// day (UTC) once it is known to hold through the whole day. A day whose offset changes (a
// daylight-saving change, a leap second of a "right/" zone) is converted time by time.
// The zone is the one in force when the object is made (TZ is read then): make one per scan.
class LocalTimes {
 public:
  LocalTimes();

  LocalTime Of(FileTime time);
  // The offset (seconds to add to UTC) in force when the local clock read local, as mktime
  // finds it, without its look at the zone's file each time; in the hour that a change to
  // winter time repeats, the offset of one of the two. None where the system cannot tell.
  std::optional<std::int64_t> OffsetAtReading(const LocalTime& local);

 private:
  struct Day {
    std::int64_t day;
    std::int64_t offset;  // seconds to add to UTC, or kUnsteady
  };

  // The offset that holds through the whole day, or kUnsteady.
  static std::int64_t SteadyOffset(std::int64_t day);
  // The offset at seconds since 1970 where it holds through that day (UTC), or kUnsteady.
  std::int64_t DayOffset(std::int64_t seconds);

  std::vector<Day> days_;  // empty where the zone's offsets cannot be trusted per day
};

}  // namespace driftmark
