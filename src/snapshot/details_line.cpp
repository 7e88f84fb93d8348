#include "snapshot/details_line.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/platform.h"
#include "snapshot/snapshot_format.h"

namespace driftmark {
namespace {

// Every piece is written into a local buffer and the whole appended in one go: a snapshot
// holds millions of details lines. Each Put writes at `at` and returns the end.

// Room for any date, time and details line, even with every number 20 digits long (a part
// out of range, read as unsigned).
constexpr std::size_t kDateRoom = 3 * 20 + 2;
constexpr std::size_t kTimeRoom = 4 * 20 + 3;
constexpr std::size_t kDetailsLineRoom = kSizeLabel.size() + 20 + 1 + 11 + kCreationDateLabel.size() +
                                         kCreationTimeLabel.size() + kLastWriteDateLabel.size() +
                                         kLastWriteTimeLabel.size() + 2 * (kDateRoom + kTimeRoom);

char* PutNumber(char* at, std::uint64_t number) {
  // Most numbers of a date or a time have one or two digits.
  if (number < 10) {
    *at = static_cast<char>('0' + number);
    return at + 1;
  }
  if (number < 100) {
    at[0] = static_cast<char>('0' + number / 10);
    at[1] = static_cast<char>('0' + number % 10);
    return at + 2;
  }
  return std::to_chars(at, at + 20, number).ptr;
}

// Dates and times keep the unsigned reading of their int parts that they have always had.
char* PutPart(char* at, int part) { return PutNumber(at, static_cast<std::uint64_t>(part)); }

char* PutText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* PutDate(char* at, const LocalTime& time) {
  at = PutPart(at, time.day);
  *at++ = '-';
  at = PutPart(at, time.month);
  *at++ = '-';
  return PutPart(at, time.year);
}

char* PutTime(char* at, const LocalTime& time) {
  at = PutPart(at, time.hour);
  *at++ = ':';
  at = PutPart(at, time.minute);
  *at++ = ':';
  at = PutPart(at, time.second);
  *at++ = ':';
  return PutPart(at, time.millisecond);
}

char* PutAttributeCode(char* at, std::uint32_t attributes) {
  static constexpr struct {
    std::uint32_t bit;
    char mark;
  } kFlags[] = {{kReadOnly, 'R'}, {kHidden, 'H'},  {kSystem, 'S'},     {kDirectory, 'D'},
                {kArchive, 'A'},  {kTemporary, 'T'}, {kCompressed, 'C'}, {kOffline, 'O'}};
  bool anySet = false;
  for (const auto& flag : kFlags) anySet = anySet || (attributes & flag.bit);
  *at++ = '[';
  *at++ = anySet ? '-' : 'N';
  for (const auto& flag : kFlags) *at++ = (attributes & flag.bit) ? flag.mark : '-';
  *at++ = ']';
  return at;
}

}  // namespace

void AppendNumber(std::string& text, std::uint64_t number) {
  char digits[20];
  text.append(digits, PutNumber(digits, number));
}

void AppendTwoDigits(std::string& text, int number) {
  text += static_cast<char>('0' + number / 10 % 10);
  text += static_cast<char>('0' + number % 10);
}

void AppendDate(std::string& text, const LocalTime& time) {
  char date[kDateRoom];
  text.append(date, PutDate(date, time));
}

void AppendTime(std::string& text, const LocalTime& time) {
  char clock[kTimeRoom];
  text.append(clock, PutTime(clock, time));
}

void AppendAttributeCode(std::string& text, std::uint32_t attributes) {
  char code[11];
  text.append(code, PutAttributeCode(code, attributes));
}

void AppendDetailsLine(std::string& text, const DirectoryRecord& record, LocalTimes& localTimes) {
  LocalTime created = localTimes.Of(record.creationTime);
  LocalTime written = localTimes.Of(record.lastWriteTime);
  char line[kDetailsLineRoom];
  char* end = PutText(line, kSizeLabel);
  end = PutNumber(end, record.Size());
  *end++ = ' ';
  end = PutAttributeCode(end, record.attributes);
  end = PutText(end, kCreationDateLabel);
  end = PutDate(end, created);
  end = PutText(end, kCreationTimeLabel);
  end = PutTime(end, created);
  end = PutText(end, kLastWriteDateLabel);
  end = PutDate(end, written);
  end = PutText(end, kLastWriteTimeLabel);
  end = PutTime(end, written);
  text.append(line, end);
}

std::string DescribeFile(const DirectoryRecord& record) {
  std::string line;
  LocalTimes localTimes;
  AppendDetailsLine(line, record, localTimes);
  return line;
}

}  // namespace driftmark
