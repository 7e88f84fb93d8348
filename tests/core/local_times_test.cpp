#include "platform/local_times.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <tuple>

#include "platform/platform.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

using testing::Utc;
using testing::ZoneGuard;

auto Fields(const LocalTime& time) {
  return std::make_tuple(time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond);
}

// Compares every time of [from, to) at the given stride with localtime_r's reading.
void ExpectSameAsEachConversion(LocalTimes& times, FileTime from, FileTime to, FileTime stride) {
  int differences = 0;
  for (FileTime time = from; time < to && differences < 5; time += stride) {
    if (Fields(times.Of(time)) == Fields(LocalTimeOf(time))) continue;
    ++differences;
    ADD_FAILURE() << "at " << time << " ms: " << ::testing::PrintToString(Fields(times.Of(time))) << " instead of "
                  << ::testing::PrintToString(Fields(LocalTimeOf(time)));
  }
}

class LocalTimesTest : public ::testing::TestWithParam<const char*> {};

// Zones with daylight time, half-hour changes (Lord Howe changes by 30 minutes, St John's at
// a half hour of UTC), leap seconds, a rule string, daylight time of half an hour within one
// day, and the machine's own zone (TZ unset).
TEST_P(LocalTimesTest, GiveWhatLocaltimeGivesAtEveryTime) {
  std::optional<ZoneGuard> zone;
  if (*GetParam() != '\0') zone.emplace(GetParam());
  LocalTimes times;
  constexpr FileTime kSecond = 1000;
  // Two years at a stride that meets every minute of the day and every millisecond digit.
  ExpectSameAsEachConversion(times, Utc(2016, 1, 1, 0, 0, 0, 0), Utc(2018, 1, 1, 0, 0, 0, 0), 299 * kSecond + 7);
  // Every second around the leap second at the end of 2016 (in a "right/" zone's count).
  ExpectSameAsEachConversion(times, Utc(2016, 12, 31, 22, 0, 0, 0), Utc(2017, 1, 1, 2, 0, 0, 0), kSecond);
  // Every second of the day of April 10th 2016, which the short daylight time below takes.
  ExpectSameAsEachConversion(times, Utc(2016, 4, 9, 0, 0, 0, 0), Utc(2016, 4, 11, 0, 0, 0, 0), kSecond + 1);
  // A century and a half, before the epoch too, and times localtime_r cannot convert.
  ExpectSameAsEachConversion(times, Utc(1890, 1, 1, 0, 0, 0, 0), Utc(2040, 1, 1, 0, 0, 0, 0), 86399 * kSecond * 3 + 1);
  for (FileTime extreme : std::initializer_list<FileTime>{INT64_MIN, INT64_MIN + 1, INT64_MAX, -1, 0})
    EXPECT_EQ(Fields(times.Of(extreme)), Fields(LocalTimeOf(extreme))) << extreme;
}

// The offset found for a clock's reading is one at which the reading names that very instant:
// the one in force, either of the two in a repeated hour.
TEST_P(LocalTimesTest, FindTheOffsetOfEachReading) {
  std::optional<ZoneGuard> zone;
  if (*GetParam() != '\0') zone.emplace(GetParam());
  LocalTimes times;
  int differences = 0;
  for (FileTime time = Utc(2015, 1, 1, 0, 0, 0, 0); time < Utc(2018, 1, 1, 0, 0, 0, 0) && differences < 5;
       time += 599 * 1000 + 3) {
    LocalTime reading = LocalTimeOf(time);
    std::optional<std::int64_t> offset = times.OffsetAtReading(reading);
    ASSERT_TRUE(offset) << time;
    // The reading as if it were UTC, by the calendar alone: timegm counts a "right/" zone's leap seconds.
    namespace chrono = std::chrono;
    chrono::sys_days date{chrono::year(reading.year) / reading.month / reading.day};
    FileTime asUtc = chrono::duration_cast<chrono::milliseconds>(date.time_since_epoch()).count() +
                     ((reading.hour * 60 + reading.minute) * 60 + reading.second) * FileTime{1000} + reading.millisecond;
    if (Fields(LocalTimeOf(asUtc - *offset * 1000)) == Fields(reading)) continue;
    ++differences;
    ADD_FAILURE() << ::testing::PrintToString(Fields(reading)) << ": offset " << *offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimesTest,
                         ::testing::Values("", "UTC0", "Europe/Berlin", ":Australia/Lord_Howe", "America/St_Johns",
                                           "right/Europe/London", "CET-1CEST,M3.5.0,M10.5.0/3",
                                           "XXX0YYY,J100/1,J100/1:30"));

// A zone set after one object was made is the next object's.
TEST(LocalTimes, FollowTheZoneInForceWhenMade) {
  FileTime summerNoon = Utc(2016, 7, 1, 12, 0, 0, 0);
  ZoneGuard berlin("Europe/Berlin");
  LocalTimes inBerlin;
  EXPECT_EQ(inBerlin.Of(summerNoon).hour, 14);
  ZoneGuard stJohns("America/St_Johns");
  LocalTimes inStJohns;
  EXPECT_EQ(inStJohns.Of(summerNoon).hour, 9);
  EXPECT_EQ(inStJohns.Of(summerNoon).minute, 30);
}

}  // namespace
}  // namespace driftmark
