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

namespace {

// The length of the run of digits at the start of text.
std::size_t DigitsAt(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
  return count;
}

// Takes what starts text, when it does.
bool Take(std::string_view& text, std::string_view start) {
  if (!text.starts_with(start)) return false;
  text.remove_prefix(start.size());
  return true;
}

}  // namespace

bool IsDatedFileName(std::string_view name, std::string_view prefix, char driveLetter) {
  if (!Take(name, prefix) || !Take(name, std::string_view(&driveLetter, 1)) || !Take(name, " on ")) return false;
  std::size_t date = DigitsAt(name);  // day and month of one or two digits, the year of four or more
  if (date < 6 || !Take(name, name.substr(0, date)) || !Take(name, ", ")) return false;
  if (DigitsAt(name) != 6) return false;
  name.remove_prefix(6);
  if (Take(name, " (")) {
    std::size_t number = DigitsAt(name);
    if (number == 0 || name[0] == '0' || !Take(name, name.substr(0, number)) || !Take(name, ")")) return false;
  }
  return name == ".txt";
}

}  // namespace driftmark
