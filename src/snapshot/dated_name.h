#pragma once

#include <string>
#include <string_view>

#include "platform/records.h"

namespace driftmark {

// prefix + drive letter + " on " + day month year + ", " + hhmmss + ".txt", as in
// "Snap Of C on 1962003, 143005.txt".
std::string DatedFileName(std::string_view prefix, char driveLetter, const LocalTime& now);

// Whether name is one that DatedFileName gives for prefix and driveLetter (any date and time),
// or such a name numbered where it was taken ("... 143005 (2).txt").
bool IsDatedFileName(std::string_view name, std::string_view prefix, char driveLetter);

inline constexpr std::string_view kSnapshotNamePrefix = "Snap Of ";

inline std::string SnapshotName(char driveLetter, const LocalTime& now) {
  return DatedFileName(kSnapshotNamePrefix, driveLetter, now);
}

}  // namespace driftmark
