#include "report/entry_writers.h"

#include <string>

#include "platform/platform.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_reading.h"

namespace driftmark {
namespace {

constexpr std::string_view kIndent = "                    ";

std::string DateText(const LocalTime& time) {
  std::string text;
  AppendDate(text, time);
  return text;
}

std::string TimeText(const LocalTime& time) {
  std::string text;
  AppendTime(text, time);
  return text;
}

// "<label><size> <attribute code>" of the current record.
void AppendSizeAndCode(std::string& line, const DirectoryRecord& record) {
  AppendNumber(line, record.Size());
  line += ' ';
  AppendAttributeCode(line, record.attributes);
}

}  // namespace

void WriteDetail(TextWriter& report, std::string_view text) {
  report.Append(kIndent);
  report.WriteLine(text);
}

void WriteNewFileEntry(const DirectoryRecord& record, TextWriter& report) {
  LocalTime created = LocalTimeOf(record.creationTime);
  LocalTime written = LocalTimeOf(record.lastWriteTime);
  std::string line = "File Size: ";
  AppendSizeAndCode(line, record);
  WriteDetail(report, line);
  WriteDetail(report, "Creation Date: " + DateText(created) + " Creation Time: " + TimeText(created));
  WriteDetail(report, "Last Modified Date: " + DateText(written) + " Last Modified Time: " + TimeText(written));
  report.WriteLine("");
}

void WriteModifiedFileEntry(const DirectoryRecord& record, TextWriter& report, std::string_view storedDetails) {
  StoredDetails stored = StoredTokens(storedDetails);
  std::string createdDate = DateText(LocalTimeOf(record.creationTime));
  std::string createdTime = TimeText(LocalTimeOf(record.creationTime));
  std::string writtenDate = DateText(LocalTimeOf(record.lastWriteTime));
  std::string writtenTime = TimeText(LocalTimeOf(record.lastWriteTime));
  std::string line = "Old File Size: " + stored.size + stored.attributes + "New File Size: ";
  AppendSizeAndCode(line, record);
  WriteDetail(report, line);
  if (stored.creationDate != createdDate + " " || stored.creationTime != createdTime + " ") {
    WriteDetail(report, "Old Creation Date: " + stored.creationDate + "Old Creation Time: " + stored.creationTime);
    WriteDetail(report, "New Creation Date: " + createdDate + " New Creation Time: " + createdTime);
  }
  if (stored.lastWriteDate != writtenDate + " " || stored.lastWriteTime != writtenTime) {
    WriteDetail(report, "Old Modified Date: " + stored.lastWriteDate + "Old Modified Time: " + stored.lastWriteTime);
    WriteDetail(report, "New Modified Date: " + writtenDate + " New Modified Time: " + writtenTime);
  }
  report.WriteLine("");
}

void WriteDeletedFileEntry(TextWriter& report, std::string_view storedDetails) {
  StoredDetails stored = StoredTokens(storedDetails);
  WriteDetail(report, "File Size: " + stored.size + stored.attributes);
  WriteDetail(report, "Creation Date: " + stored.creationDate + "Creation Time: " + stored.creationTime);
  WriteDetail(report, "Modified Date: " + stored.lastWriteDate + "Modified Time: " + stored.lastWriteTime);
  report.WriteLine("");
}

void WriteUnavailableFileEntry(TextWriter& report, LookupStatus status) {
  WriteDetail(report, status == LookupStatus::kUnknown ? "This file cannot be looked up now." : "This file no longer exists.");
  report.WriteLine("");
}

}  // namespace driftmark
