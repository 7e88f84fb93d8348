#pragma once

#include <stdlib.h>
#include <time.h>

#include <ctime>
#include <string>

#include "platform/records.h"

namespace driftmark::testing {

// Milliseconds since the epoch of a UTC date and time.
inline FileTime Utc(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = hour;
  date.tm_min = minute;
  date.tm_sec = second;
  return static_cast<FileTime>(timegm(&date)) * 1000 + millisecond;
}

// Sets TZ for one test and puts the previous zone back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = getenv("TZ");
    if (old) old_ = old;
    had_ = old != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace driftmark::testing
