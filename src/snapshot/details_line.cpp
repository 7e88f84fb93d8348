#include "snapshot/details_line.h"

#include <charconv>

#include "platform/platform.h"

namespace driftmark {
namespace {

// Writes number at `at` and returns the end; `at` has room for 20 digits.
char* PutNumber(char* at, std::uint64_t number) { return std::to_chars(at, at + 20, number).ptr; }

// Numbers joined by a separator, formed in a local buffer and appended in one go: a
// snapshot holds millions of them.
template <std::size_t kCount>
void AppendJoined(std::string& text, const int (&numbers)[kCount], char separator) {
  char joined[kCount * 21];
  char* end = joined;
  for (std::size_t i = 0; i < kCount; ++i) {
    if (i > 0) *end++ = separator;
    end = PutNumber(end, static_cast<std::uint64_t>(numbers[i]));
  }
  text.append(joined, end);
}

}  // namespace

void AppendNumber(std::string& text, std::uint64_t number) {
  char digits[20];
  text.append(digits, PutNumber(digits, number));
}

void AppendDate(std::string& text, const LocalTime& time) { AppendJoined(text, {time.day, time.month, time.year}, '-'); }

void AppendTime(std::string& text, const LocalTime& time) {
  AppendJoined(text, {time.hour, time.minute, time.second, time.millisecond}, ':');
}

void AppendAttributeCode(std::string& text, std::uint32_t attributes) {
  static constexpr struct {
    std::uint32_t bit;
    char mark;
  } kFlags[] = {{kReadOnly, 'R'}, {kHidden, 'H'},  {kSystem, 'S'},     {kDirectory, 'D'},
                {kArchive, 'A'},  {kTemporary, 'T'}, {kCompressed, 'C'}, {kOffline, 'O'}};
  bool anySet = false;
  for (const auto& flag : kFlags) anySet = anySet || (attributes & flag.bit);
  char code[11] = {'[', anySet ? '-' : 'N'};
  char* mark = code + 2;
  for (const auto& flag : kFlags) *mark++ = (attributes & flag.bit) ? flag.mark : '-';
  *mark = ']';
  text.append(code, sizeof code);
}

void AppendDetailsLine(std::string& text, const DirectoryRecord& record) {
  text += "FS: ";
  AppendNumber(text, record.Size());
  text += ' ';
  AppendAttributeCode(text, record.attributes);
  LocalTime created = LocalTimeOf(record.creationTime);
  LocalTime written = LocalTimeOf(record.lastWriteTime);
  text += " CD: ";
  AppendDate(text, created);
  text += " CDTime: ";
  AppendTime(text, created);
  text += " MD: ";
  AppendDate(text, written);
  text += " MDTime: ";
  AppendTime(text, written);
}

std::string DescribeFile(const DirectoryRecord& record) {
  std::string line;
  AppendDetailsLine(line, record);
  return line;
}

}  // namespace driftmark
