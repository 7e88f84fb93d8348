/*
 * Turns the detail lines of report entries back into values. ReadDetailLine tries the forms of
 * kForms on a line, Matches cuts the line into values that are views of the same text, and Apply
 * stores them on the old or new side of the entry through the readers of sizes, codes and times. A
 * value that cannot be read raises no error but is left marked unknown. CalendarTimeOf goes the
 * other way, from the milliseconds of ReadDateAndTime to calendar fields.
 */
#include "report/report_values.h"

#include <array>
#include <charconv>

#include "platform/local_times.h"
#include "report/report_format.h"

namespace driftmark {
namespace {

// Whole numbers of at most nine digits each, separated by `separator`.
template <std::size_t N>
bool ReadParts(std::string_view text, char separator, std::array<std::int64_t, N>& parts) {
  for (std::size_t i = 0; i < N; ++i) {
    // The last part takes all that is left, so a separator too many fails below: of "1-2-3-4" read
    // as three parts, the last is "3-4", where from_chars stops early.
    std::size_t end = i + 1 < N ? text.find(separator) : text.size();
    if (end == std::string_view::npos || end == 0 || end > 9) return false;
    std::string_view digits = text.substr(0, end);
    auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
    // from_chars accepts a leading "-" for a signed type, so it is refused here: ReadDateAndTime
    // checks the hour and the smaller units against an upper limit alone.
    if (error != std::errc() || stop != digits.data() + digits.size() || digits[0] == '-' || digits[0] == '+') return false;
    text.remove_prefix(end == text.size() ? end : end + 1);
  }
  return true;
}

constexpr std::int64_t kDayMilliseconds = 86'400'000;

// The detail lines that the entry writers write, and what each gives. A value holds no blank.
// Trailing blanks do not count: deleted entries keep the stored tokens' blanks.
enum class Side : std::uint8_t { kSection, kOld, kNew };
enum class Field : std::uint8_t { kSizeAndCode, kCreated, kWritten, kBothSizes, kNoLongerExists, kCannotBeLookedUp };
struct DetailForm {
  DetailLine line;
  Side side;
  Field field;
};
// No label that starts a form is the start of another's, so a line fits one row at most and their
// order is free.
constexpr DetailForm kForms[] = {
    {kSizeLine, Side::kSection, Field::kSizeAndCode},
    {kCreationLine, Side::kSection, Field::kCreated},
    {kLastModifiedLine, Side::kSection, Field::kWritten},
    {kModifiedLine, Side::kSection, Field::kWritten},
    {kOldAndNewSizeLine, Side::kOld, Field::kBothSizes},
    {kOldCreationLine, Side::kOld, Field::kCreated},
    {kNewCreationLine, Side::kNew, Field::kCreated},
    {kOldModifiedLine, Side::kOld, Field::kWritten},
    {kNewModifiedLine, Side::kNew, Field::kWritten},
    {kNoLongerExistsLine, Side::kSection, Field::kNoLongerExists},
    {kCannotBeLookedUpLine, Side::kSection, Field::kCannotBeLookedUp},
};

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Whether text starts with literal, which it then loses.
bool Take(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) return false;
  text.remove_prefix(literal.size());
  return true;
}

// Whether text has the form of line; values receive its values in their order.
bool Matches(std::string_view text, const DetailLine& line, std::array<std::string_view, 4>& values) {
  text = WithoutTrailingBlanks(text);
  std::size_t count = 0;
  auto labelled = [&](std::string_view label) {
    if (!Take(text, label)) return false;
    for (int i = 0; i < line.valuesPerLabel; ++i) {
      if (i > 0 && !Take(text, kValueSeparator)) return false;
      // Without a further blank the value runs to the end of the text. It may be empty, which the
      // readers of values then refuse.
      values[count] = text.substr(0, text.find(kValueSeparator));
      text.remove_prefix(values[count++].size());
    }
    return true;
  };
  if (!labelled(line.label)) return false;
  if (!line.secondLabel.empty() && !(Take(text, kValueSeparator) && labelled(line.secondLabel))) return false;
  return text.empty();
}

// A size line's two values as written: the size, then the attribute code.
struct SizeAndCodeText {
  std::string_view size;
  std::string_view code;
};

void ReadSizeAndCode(const SizeAndCodeText& text, FileValues& values) {
  values.sizeKnown = ReadSize(text.size, values.size);
  // A code refused midway has already overwritten some marks. Clearing the first is enough, as
  // AttributesKnown looks at it alone.
  if (!ReadAttributeCode(text.code, values.attributes)) values.attributes[0] = 0;
}

void Apply(const DetailForm& form, const std::array<std::string_view, 4>& values, ReportEntry& entry) {
  bool sectionSideIsBefore = entry.kind == ChangeKind::kDeleted;
  // A kSection value is the stored one for a deleted file and the current one otherwise.
  FileValues& side = form.side == Side::kOld || (form.side == Side::kSection && sectionSideIsBefore) ? entry.before
                                                                                                    : entry.after;
  switch (form.field) {
    case Field::kSizeAndCode: ReadSizeAndCode({.size = values[0], .code = values[1]}, side); break;
    case Field::kCreated: side.created = ReadDateAndTime(values[0], values[1]); break;
    case Field::kWritten: side.written = ReadDateAndTime(values[0], values[1]); break;
    // One line fills both sides, so the side chosen above goes unused here.
    case Field::kBothSizes:
      ReadSizeAndCode({.size = values[0], .code = values[1]}, entry.before);
      ReadSizeAndCode({.size = values[2], .code = values[3]}, entry.after);
      break;
    case Field::kNoLongerExists: entry.note = EntryNote::kNoLongerExists; break;
    case Field::kCannotBeLookedUp: entry.note = EntryNote::kCannotBeLookedUp; break;
  }
}

}  // namespace

bool ReadSize(std::string_view text, std::uint64_t& size) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  // A number too large for 64 bits is an error; one with a tail, such as "12x", has set size to 12
  // by then. The answer, not size, tells whether it was read.
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  return error == std::errc() && stop == text.data() + text.size();
}

bool ReadAttributeCode(std::string_view text, char (&code)[9]) {
  if (text.size() != 11 || text.front() != '[' || text.back() != ']') return false;
  for (std::size_t i = 0; i < 9; ++i) {
    char mark = text[i + 1];
    // Bytes from 0x80 up fail either way: negative where char is signed, above "~" where it is
    // not.
    if (mark <= ' ' || mark > '~') return false;
    code[i] = mark;
  }
  return true;
}

std::int64_t ReadDateAndTime(std::string_view date, std::string_view time) {
  std::array<std::int64_t, 3> dmy;
  std::array<std::int64_t, 4> hmsm;
  if (!ReadParts(date, '-', dmy) || !ReadParts(time, ':', hmsm)) return kNoTime;
  auto [day, month, year] = dmy;
  auto [hour, minute, second, millisecond] = hmsm;
  if (year > 999'999 || day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60 || millisecond > 999)
    return kNoTime;
  // For "14:30:5:0" the part within the day is ((14 * 60 + 30) * 60 + 5) * 1000 = 52,205,000. A
  // second of 60 runs on into the next minute.
  return DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) * kDayMilliseconds + ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
}

LocalTime CalendarTimeOf(std::int64_t time) {
  // Rounds down before 1970 too, where plain division would round towards zero: -1 gives day -1
  // and a rest of 86,399,999, the last millisecond of 31 December 1969. The time must be a known
  // one, as kNoTime cannot be negated.
  std::int64_t days = time >= 0 ? time / kDayMilliseconds : -((-time - 1) / kDayMilliseconds) - 1;
  std::int64_t rest = time - days * kDayMilliseconds;
  LocalTime calendar;
  CivilFromDays(days, calendar);
  calendar.millisecond = static_cast<int>(rest % 1000);
  calendar.second = static_cast<int>(rest / 1000 % 60);
  calendar.minute = static_cast<int>(rest / 60000 % 60);
  calendar.hour = static_cast<int>(rest / 3'600'000);
  return calendar;
}

void ReadDetailLine(std::string_view text, ReportEntry& entry) {
  std::array<std::string_view, 4> values;
  for (const DetailForm& form : kForms) {
    if (Matches(text, form.line, values)) {
      Apply(form, values, entry);
      return;
    }
  }
}

}  // namespace driftmark
