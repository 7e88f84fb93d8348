#include "report/entry_writers.h"

#include <string>

#include "platform/platform.h"
#include "report/deep_change_items.h"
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

// A stored token without the blank that followed it.
std::string WithoutBlank(std::string token) {
  if (!token.empty() && token.back() == ' ') token.pop_back();
  return token;
}

}  // namespace

void WriteDetail(TextWriter& report, std::string_view text) {
  report.Append(kIndent);
  report.WriteLine(text);
}

CurrentValues CurrentValuesOf(const DirectoryRecord& record) {
  LocalTime created = LocalTimeOf(record.creationTime);
  LocalTime written = LocalTimeOf(record.lastWriteTime);
  CurrentValues now;
  AppendNumber(now.sizeAndCode, record.Size());
  now.sizeAndCode += ' ';
  AppendAttributeCode(now.sizeAndCode, record.attributes);
  now.creationDate = DateText(created);
  now.creationTime = TimeText(created);
  now.lastWriteDate = DateText(written);
  now.lastWriteTime = TimeText(written);
  return now;
}

CurrentValues RecordedValues(std::string_view details) {
  StoredDetails recorded = StoredTokens(details);
  return {recorded.size + WithoutBlank(recorded.attributes), WithoutBlank(recorded.creationDate),
          WithoutBlank(recorded.creationTime), WithoutBlank(recorded.lastWriteDate), recorded.lastWriteTime};
}

void WriteNewFileEntry(const CurrentValues& now, TextWriter& report) {
  WriteDetail(report, "File Size: " + now.sizeAndCode);
  WriteDetail(report, "Creation Date: " + now.creationDate + " Creation Time: " + now.creationTime);
  WriteDetail(report, "Last Modified Date: " + now.lastWriteDate + " Last Modified Time: " + now.lastWriteTime);
  report.WriteLine("");
}

void WriteModifiedFileEntry(const CurrentValues& now, TextWriter& report, std::string_view storedDetails,
                            const std::vector<DeepChange>& deepChanges) {
  StoredDetails stored = StoredTokens(storedDetails);
  WriteDetail(report, "Old File Size: " + stored.size + stored.attributes + "New File Size: " + now.sizeAndCode);
  if (stored.creationDate != now.creationDate + " " || stored.creationTime != now.creationTime + " ") {
    WriteDetail(report, "Old Creation Date: " + stored.creationDate + "Old Creation Time: " + stored.creationTime);
    WriteDetail(report, "New Creation Date: " + now.creationDate + " New Creation Time: " + now.creationTime);
  }
  if (stored.lastWriteDate != now.lastWriteDate + " " || stored.lastWriteTime != now.lastWriteTime) {
    WriteDetail(report, "Old Modified Date: " + stored.lastWriteDate + "Old Modified Time: " + stored.lastWriteTime);
    WriteDetail(report, "New Modified Date: " + now.lastWriteDate + " New Modified Time: " + now.lastWriteTime);
  }
  if (!deepChanges.empty()) WriteDetail(report, std::string(kChangedLabel).append(ChangedText(deepChanges)));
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
