#include "snapshot/dated_name.h"

#include "snapshot/details_line.h"

namespace driftmark {

std::string DatedFileName(std::string_view prefix, char driveLetter, const LocalTime& now) {
  std::string name(prefix);
  name += driveLetter;
  name += " on ";
  AppendNumber(name, static_cast<std::uint64_t>(now.day));
  AppendNumber(name, static_cast<std::uint64_t>(now.month));
  AppendNumber(name, static_cast<std::uint64_t>(now.year));
  name += ", ";
  AppendTwoDigits(name, now.hour);
  AppendTwoDigits(name, now.minute);
  AppendTwoDigits(name, now.second);
  name += ".txt";
  return name;
}

}  // namespace driftmark
