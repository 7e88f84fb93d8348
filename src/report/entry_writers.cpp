/*
 * Writes the indented lines under a path in a report, for new, modified, deleted and unavailable
 * entries. Values come from two sources: a DirectoryRecord, turned into text by CurrentValuesOf,
 * or a stored details line, cut up by StoredTokens. Stored tokens may still carry the blank that
 * followed them, while current values carry none, and much of the code here bridges that
 * difference. Each entry writer ends its entry with one empty line.
 */
#include "report/entry_writers.h"

#include <string>

#include "platform/platform.h"
#include "report/deep_change_items.h"
#include "report/report_format.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_reading.h"

namespace driftmark {
namespace {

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

// The braces choose the overload that takes a list; without them this function would call itself
// without end.
void WriteDetail(TextWriter& report, std::string_view text) { WriteDetail(report, {text}); }

void WriteDetail(TextWriter& report, std::initializer_list<std::string_view> pieces) {
  report.Append(kDetailIndent);
  for (std::string_view piece : pieces) report.Append(piece);
  report.EndLine();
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

// Gives stored values the same form as CurrentValuesOf, so one writer serves both. The size is
// joined as it is, since its own blank parts it from the code; lastWriteTime ends the line and has
// no blank to drop.
CurrentValues RecordedValues(std::string_view details) {
  StoredDetails recorded = StoredTokens(details);
  return {recorded.size + WithoutBlank(recorded.attributes), WithoutBlank(recorded.creationDate),
          WithoutBlank(recorded.creationTime), WithoutBlank(recorded.lastWriteDate), recorded.lastWriteTime};
}

void WriteNewFileEntry(const CurrentValues& now, TextWriter& report) {
  WriteDetail(report, {kSizeLine.label, now.sizeAndCode});
  WriteDetail(report, {kCreationLine.label, now.creationDate, kValueSeparator, kCreationLine.secondLabel,
                       now.creationTime});
  WriteDetail(report, {kLastModifiedLine.label, now.lastWriteDate, kValueSeparator, kLastModifiedLine.secondLabel,
                       now.lastWriteTime});
  report.WriteLine("");
}

void WriteModifiedFileEntry(const CurrentValues& now, TextWriter& report, std::string_view storedDetails,
                            const std::vector<DeepChange>& deepChanges) {
  StoredDetails stored = StoredTokens(storedDetails);
  WriteDetail(report, {kOldAndNewSizeLine.label, stored.size, stored.attributes, kOldAndNewSizeLine.secondLabel,
                       now.sizeAndCode});
  // A stored "D " equals a current "D" only once the blank is added; without it, each file would
  // seem to have a new creation date. If either date or time differs, both are written, old line
  // first.
  if (stored.creationDate != now.creationDate + " " || stored.creationTime != now.creationTime + " ") {
    WriteDetail(report, {kOldCreationLine.label, stored.creationDate, kOldCreationLine.secondLabel, stored.creationTime});
    WriteDetail(report, {kNewCreationLine.label, now.creationDate, kValueSeparator, kNewCreationLine.secondLabel,
                         now.creationTime});
  }
  // Only the date gets a blank here: the time is the last token of the stored line and is compared
  // bare.
  if (stored.lastWriteDate != now.lastWriteDate + " " || stored.lastWriteTime != now.lastWriteTime) {
    WriteDetail(report, {kOldModifiedLine.label, stored.lastWriteDate, kOldModifiedLine.secondLabel, stored.lastWriteTime});
    WriteDetail(report, {kNewModifiedLine.label, now.lastWriteDate, kValueSeparator, kNewModifiedLine.secondLabel,
                         now.lastWriteTime});
  }
  // Adds the line of deep changes, if there are some, and the closing empty line, so none is
  // written here.
  WriteModifiedFolderEntry(report, deepChanges);
}

void WriteModifiedFolderEntry(TextWriter& report, const std::vector<DeepChange>& deepChanges) {
  if (!deepChanges.empty()) WriteDetail(report, std::string(kChangedLabel).append(ChangedText(deepChanges)));
  report.WriteLine("");
}

void WriteDeletedFileEntry(TextWriter& report, std::string_view storedDetails) {
  StoredDetails stored = StoredTokens(storedDetails);
  // Stored tokens bring their own blanks, so no kValueSeparator goes between value and label,
  // unlike in WriteNewFileEntry.
  WriteDetail(report, {kSizeLine.label, stored.size, stored.attributes});
  WriteDetail(report, {kCreationLine.label, stored.creationDate, kCreationLine.secondLabel, stored.creationTime});
  WriteDetail(report, {kModifiedLine.label, stored.lastWriteDate, kModifiedLine.secondLabel, stored.lastWriteTime});
  report.WriteLine("");
}

void WriteUnavailableFileEntry(TextWriter& report, LookupStatus status) {
  // Every status but kUnknown is written as no longer existing, even kFound, so call this only
  // after a look-up that found nothing.
  WriteDetail(report, status == LookupStatus::kUnknown ? kCannotBeLookedUpLine.label : kNoLongerExistsLine.label);
  report.WriteLine("");
}

}  // namespace driftmark
