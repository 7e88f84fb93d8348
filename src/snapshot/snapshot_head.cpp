/*
 * Judges by a file's first three lines whether it is a snapshot. WhyNoSnapshot makes the whole
 * decision and answers with a reason, or with an empty string for a snapshot's head.
 * SnapshotDriveOf reads the lines and looks up the size for it, throws the reason as an IoError,
 * and otherwise takes the drive's root from the third line.
 */
#include "snapshot/snapshot_head.h"

#include <algorithm>

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "snapshot/snapshot_format.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record.h"

namespace driftmark {
namespace {

// A line quoted in a message: cut where it is long, so that the message stays one to read.
std::string Quoted(std::string_view line) {
  constexpr std::size_t kShown = 100;
  std::string text(line.substr(0, kShown));
  return "\"" + text + (line.size() > kShown ? "...\"" : "\"");
}

bool HoldsBinaryData(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.find('\0') != line.npos; });
}

}  // namespace

bool IsReportHead(const std::vector<std::string>& firstLines) {
  // An empty first line has no character other than the rule mark, so it would pass for a rule
  // below.
  if (firstLines.size() < 2 || firstLines[0].empty()) return false;
  const std::string& rule = firstLines[0];
  return rule.find_first_not_of(kReportRuleMark) == rule.npos && firstLines[1].starts_with(kReportTitleStart);
}

std::string WhyNoSnapshot(const std::vector<std::string>& firstLines, bool emptyFile) {
  std::string_view third = firstLines.size() > 2 ? std::string_view(firstLines[2]) : std::string_view();
  std::string root = DriveRootOf(third);
  // Only the third line decides: it has to be the folder label and the root with nothing after it,
  // so "Directory: C:\a" fails.
  if (StartsWithDriveRoot(root) && RecordsDrive(third, root)) return "";
  if (emptyFile) return "the file is empty: it is no snapshot";
  if (IsReportHead(firstLines))
    return "this is a report of changes (" + Quoted(firstLines[1]) + "), which Find Changes writes, not a snapshot";
  // From here on firstLines needs at least one element; ReadFirstLines gives as many as asked for,
  // missing ones empty.
  if (firstLines[0] == kRecordFormatLine)
    return "this is the record that goes beside a snapshot (the snapshot is the file of the same name without \"" +
           std::string(kRecordSuffix) + "\"), not a snapshot";
  // Asked before the length, so that a long run of zero bytes is named as binary data.
  if (HoldsBinaryData(firstLines)) return "the file holds binary data, not the text of a snapshot";
  if (firstLines[0].size() >= kMaxHeaderLine)
    return "its first line is longer than " + std::to_string(kMaxHeaderLine) + " bytes: it is no snapshot";
  std::string where = ", where a snapshot's names its drive, such as \"" + std::string(kFolderLabel) + "C:\\\"";
  if (third.empty()) return "it is no snapshot: its third line is empty or missing" + where;
  return "it is no snapshot: its third line reads " + Quoted(third) + where;
}

std::string SnapshotDriveOf(Platform& platform, const std::string& path) {
  std::vector<std::string> lines = ReadFirstLines(platform.OpenFile(path), 3);
  // A file that the lookup does not find counts as not empty, and its lines alone give the reason.
  std::optional<DirectoryRecord> file = platform.LookupFile(path);
  std::string why = WhyNoSnapshot(lines, file && file->Size() == 0);
  if (!why.empty()) throw IoError(path, why);
  return DriveRootOf(lines[2]);
}

}  // namespace driftmark
