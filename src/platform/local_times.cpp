#include "platform/local_times.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace driftmark {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::size_t kDaySlots = 4096;  // about eleven years of distinct days
constexpr std::int64_t kUnsteady = INT64_MIN;
constexpr std::int64_t kNoDay = INT64_MIN;
// A day inside the written years at either end: no zone's offset takes a time between these
// out of them.
constexpr FileTime kSteadyFirst = -11644387200000;  // 1601-01-02 00:00 UTC
constexpr FileTime kSteadyLast = 253402128000000;   // 9999-12-30 00:00 UTC

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

// The local clock's reading at seconds, less seconds; kUnsteady where localtime_r fails.
std::int64_t OffsetAt(std::int64_t seconds) {
  std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&at, &local)) return kUnsteady;
  std::int64_t localSeconds = DaysFromCivil(local.tm_year + std::int64_t{1900}, local.tm_mon + 1, local.tm_mday) *
                                  kDaySeconds +
                              local.tm_hour * std::int64_t{3600} + local.tm_min * std::int64_t{60} + local.tm_sec;
  return localSeconds - seconds;
}

// Whether an offset that is the same at the start of a day and of the next holds through
// it. In the tz database an offset never changes and changes back within four days (zdump of
// every zone, 1800 to 2100), and its rules for later years change twice a year; a TZ rule
// string may make daylight time as short as it likes, so one with daylight time is trusted
// only time by time.
bool DayOffsetsTrusted() {
  tzset();
  const char* zone = std::getenv("TZ");
  if (zone == nullptr) return true;  // /etc/localtime, from the tz database
  if (*zone == ':') ++zone;
  if (*zone == '\0' || daylight == 0) return true;
  if (*zone == '/' || std::getenv("TZDIR") != nullptr) return false;
  std::string file = std::string("/usr/share/zoneinfo/") + zone;
  struct stat status {};
  return std::string(zone).find("..") == std::string::npos && stat(file.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

}  // namespace

LocalTime WithinWrittenYears(const LocalTime& local) {
  if (local.year < kFirstWrittenTime.year) return kFirstWrittenTime;
  if (local.year > kLastWrittenTime.year) return kLastWrittenTime;
  return local;
}

// The algorithms of H. Hinnant's "chrono-compatible low-level date algorithms".
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  std::int64_t era = FloorDivide(year, 400);
  std::int64_t yearOfEra = year - era * 400;
  std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, LocalTime& date) {
  days += 719468;
  std::int64_t era = FloorDivide(days, 146097);
  std::int64_t dayOfEra = days - era * 146097;
  std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
}

LocalTimes::LocalTimes() {
  if (DayOffsetsTrusted()) days_.assign(kDaySlots, Day{kNoDay, kUnsteady});
}

// The offsets at both ends of the day are compared: a leap second, which the local clock
// shows as second 60, changes the offset by the day's end.
std::int64_t LocalTimes::SteadyOffset(std::int64_t day) {
  std::int64_t atStart = OffsetAt(day * kDaySeconds);
  std::int64_t atEnd = OffsetAt((day + 1) * kDaySeconds);
  return atStart == atEnd ? atStart : kUnsteady;
}

std::int64_t LocalTimes::DayOffset(std::int64_t seconds) {
  if (days_.empty()) return kUnsteady;
  std::int64_t day = FloorDivide(seconds, kDaySeconds);
  Day& known = days_[static_cast<std::size_t>(day) & (kDaySlots - 1)];
  if (known.day != day) known = {day, SteadyOffset(day)};
  return known.offset;
}

LocalTime LocalTimes::Of(FileTime time) {
  if (time < kSteadyFirst || time > kSteadyLast) return LocalTimeOf(time);
  std::int64_t seconds = FloorDivide(time, 1000);
  std::int64_t offset = DayOffset(seconds);
  if (offset == kUnsteady) return LocalTimeOf(time);
  std::int64_t localSeconds = seconds + offset;
  std::int64_t localDay = FloorDivide(localSeconds, kDaySeconds);
  int secondOfDay = static_cast<int>(localSeconds - localDay * kDaySeconds);
  LocalTime local;
  CivilFromDays(localDay, local);
  local.hour = secondOfDay / 3600;
  local.minute = secondOfDay / 60 % 60;
  local.second = secondOfDay % 60;
  // The floor division's remainder: seconds * 1000 leaves the range of a time near its ends.
  std::int64_t millisecond = time % 1000;
  local.millisecond = static_cast<int>(millisecond < 0 ? millisecond + 1000 : millisecond);
  return local;
}

// The reading taken as UTC is off by the offset: the offset there is a first guess, and the
// offset at the instant that guess gives is the one in force, but within an offset's width of
// a change.
std::optional<std::int64_t> LocalTimes::OffsetAtReading(const LocalTime& local) {
  std::int64_t reading = DaysFromCivil(local.year, local.month, local.day) * kDaySeconds +
                         local.hour * std::int64_t{3600} + local.minute * std::int64_t{60} + local.second;
  auto offsetAt = [this](std::int64_t seconds) {
    std::int64_t offset = DayOffset(seconds);
    return offset != kUnsteady ? offset : OffsetAt(seconds);
  };
  std::int64_t guess = offsetAt(reading);
  if (guess == kUnsteady) return std::nullopt;
  std::int64_t offset = offsetAt(reading - guess);
  if (offset == kUnsteady) return std::nullopt;
  return offset;
}

}  // namespace driftmark
