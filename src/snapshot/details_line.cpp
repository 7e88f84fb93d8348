#include "snapshot/details_line.h"

#include "platform/platform.h"

namespace driftmark {

void AppendNumber(std::string& text, std::uint64_t number) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) text += digits[--count];
}

void AppendDate(std::string& text, const LocalTime& time) {
  AppendNumber(text, static_cast<std::uint64_t>(time.day));
  text += '-';
  AppendNumber(text, static_cast<std::uint64_t>(time.month));
  text += '-';
  AppendNumber(text, static_cast<std::uint64_t>(time.year));
}

void AppendTime(std::string& text, const LocalTime& time) {
  AppendNumber(text, static_cast<std::uint64_t>(time.hour));
  text += ':';
  AppendNumber(text, static_cast<std::uint64_t>(time.minute));
  text += ':';
  AppendNumber(text, static_cast<std::uint64_t>(time.second));
  text += ':';
  AppendNumber(text, static_cast<std::uint64_t>(time.millisecond));
}

void AppendAttributeCode(std::string& text, std::uint32_t attributes) {
  static constexpr struct {
    std::uint32_t bit;
    char mark;
  } kFlags[] = {{kReadOnly, 'R'}, {kHidden, 'H'},  {kSystem, 'S'},     {kDirectory, 'D'},
                {kArchive, 'A'},  {kTemporary, 'T'}, {kCompressed, 'C'}, {kOffline, 'O'}};
  bool anySet = false;
  for (const auto& flag : kFlags) anySet = anySet || (attributes & flag.bit);
  text += '[';
  text += anySet ? '-' : 'N';
  for (const auto& flag : kFlags) text += (attributes & flag.bit) ? flag.mark : '-';
  text += ']';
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
