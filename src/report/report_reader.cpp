#include "report/report_reader.h"

#include "platform/io_error.h"
#include "platform/program_path.h"
#include "report/report_format.h"
#include "report/report_values.h"
#include "snapshot/snapshot_lines.h"

namespace driftmark {
namespace {

// The parts of a report, in the order they are written.
enum class Part { kNew, kModified, kDeleted, kNotReadFully, kNotChecked, kIgnoreRules, kSignature };
struct PartTitle {
  std::string_view title;
  Part part;
};
constexpr PartTitle kPartTitles[] = {
    {kNewFilesTitle, Part::kNew},
    {kModifiedFilesTitle, Part::kModified},
    {kDeletedTitle, Part::kDeleted},
    {kNotReadFullyTitle, Part::kNotReadFully},
    {kNotCheckedTitle, Part::kNotChecked},
    {kIgnoreRulesTitle, Part::kIgnoreRules},
    {kSignatureTitle, Part::kSignature},
};

bool IsRule(std::string_view line) {
  return !line.empty() && line.find_first_not_of(kReportRuleMark) == std::string_view::npos;
}

// "Report of Changes on C:\ as at <date> compared against "<snapshot name>"".
bool ReadTitle(std::string_view title, ReportIndex& index) {
  if (!title.starts_with(kReportTitleStart) || title.size() < kReportTitleStart.size() + kTitleEnd.size() ||
      !title.ends_with(kTitleEnd))
    return false;
  title.remove_prefix(kReportTitleStart.size());
  title.remove_suffix(kTitleEnd.size());
  std::size_t at = title.find(kTitleDateLabel);
  if (at == std::string_view::npos) return false;
  std::size_t date = at + kTitleDateLabel.size();
  std::size_t against = title.find(kTitleSnapshotLabel, date);
  if (against == std::string_view::npos) return false;
  index.drivePath = title.substr(0, at);
  if (index.drivePath.size() != 3 || !StartsWithDriveRoot(index.drivePath)) return false;
  index.dateText = title.substr(date, against - date);
  index.snapshotName = title.substr(against + kTitleSnapshotLabel.size());
  return true;
}

class ReportReader {
 public:
  ReportReader(std::unique_ptr<InputFile> file, const std::string& path)
      : lines_(std::move(file), path, "report"), path_(path) {}

  ReportIndex Read() {
    ReadHeader();
    int nextPart = 0;
    while (Next()) {
      Part part = ReadHeading(nextPart);
      nextPart = static_cast<int>(part) + 1;
      if (part <= Part::kDeleted)
        ReadSection(static_cast<ChangeKind>(part));
      else if (part == Part::kIgnoreRules)
        ReadIgnoreRules();
      else if (part == Part::kSignature)
        ReadSignature();
      else
        ReadFolderPart(part == Part::kNotReadFully ? FolderNoteKind::kNotReadFully : FolderNoteKind::kNotChecked);
    }
    return std::move(index_);
  }

 private:
  // A binary file shows itself by a NUL byte, which no name and no text of a report holds.
  bool Next() {
    if (!lines_.Next(line_)) return false;
    if (line_.find('\0') != std::string::npos) Fail("holds a NUL byte: the file is binary data, no report");
    return true;
  }

  // The next line, which must be there: the file ending before it was cut short.
  void NextOrCut() {
    if (!Next())
      throw IoError(path_, "it ends after line " + std::to_string(lines_.LineNumber()) +
                               " in the middle of a part or an entry: the report was cut short");
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw IoError(path_, "line " + std::to_string(lines_.LineNumber()) + " " + what);
  }

  void Expect(bool holds, const char* what) const {
    if (!holds) Fail(what);
  }

  void ReadHeader() {
    if (!Next()) throw IoError(path_, "the file is empty: it is no report");
    Expect(IsRule(line_), "is no line of \"-\": the file is no report");
    std::string rule = line_;
    NextOrCut();
    if (!ReadTitle(line_, index_))
      Fail("is no report's title (\"" + std::string(kReportTitleStart) + "...\"): the file is no report");
    NextOrCut();
    Expect(line_ == rule, "is not the line of \"-\" that closes the title: the file is no report, or a damaged one");
  }

  // From the empty line that starts a heading to the empty line that ends it.
  Part ReadHeading(int earliest) {
    Expect(line_.empty(), "is neither an entry nor the start of a part: the report is damaged");
    NextOrCut();
    Expect(IsRule(line_), "is no line of \"-\" that starts a part's heading: the report is damaged");
    std::string rule = line_;
    NextOrCut();
    const PartTitle* found = nullptr;
    for (const PartTitle& title : kPartTitles)
      if (line_ == title.title) found = &title;
    Expect(found != nullptr, "is no title of a part of a report: the report is damaged");
    Expect(static_cast<int>(found->part) >= earliest, "names a part out of its order: the report is damaged");
    NextOrCut();
    Expect(line_ == rule, "is not the line of \"-\" that closes a part's title: the report is damaged");
    NextOrCut();
    Expect(line_.empty(), "should be the empty line after a part's heading: the report is damaged");
    return found->part;
  }

  void ReadSection(ChangeKind kind) {
    SectionRange& section = index_.sections[static_cast<int>(kind)];
    section.present = true;
    section.first = index_.entries.size();
    NextOrCut();
    if (line_ == kNoChanges) {
      NextOrCut();
      if (!line_.empty()) Fail("should be the empty line after \"" + std::string(kNoChanges) + "\": the report is damaged");
      return;
    }
    do {
      ReadEntry(kind);
    } while (NextInPart());
    section.count = index_.entries.size() - section.first;
  }

  // Whether another entry follows in the part: false at the end and where a heading begins.
  bool NextInPart() {
    if (!Next()) return false;
    if (!line_.empty()) return true;
    lines_.HandBack(line_);
    return false;
  }

  // An entry off the title's drive would be shown, and opened, as that drive's: a crafted or
  // damaged report must not pass another drive's files for this one's.
  void ExpectPath() const {
    Expect(!line_.empty() && line_[0] != ' ', "should name a file or folder: the report is damaged");
    if (!line_.starts_with(index_.drivePath))
      Fail("names \"" + line_ + "\", which is not on " + index_.drivePath + ": a report of a drive lists only its paths");
  }

  void ReadEntry(ChangeKind kind) {
    ExpectPath();
    ReportEntry entry;
    entry.kind = kind;
    entry.pathOffset = index_.paths.size();
    entry.pathLength = static_cast<std::uint32_t>(line_.size());
    entry.folder = line_.back() == '\\';
    index_.paths += line_;
    NextOrCut();
    bool details = false;
    // A modified folder holds the line of what changed in its deep fields.
    bool detailed = !entry.folder || kind == ChangeKind::kModified;
    for (; detailed && line_.starts_with(kDetailIndent); NextOrCut(), details = true)
      ReadDetail(std::string_view(line_).substr(kDetailIndent.size()), entry);
    Expect(entry.folder || details, "should hold the details of the file above: the report is damaged");
    Expect(line_.empty(), "should be the empty line that ends the entry above: the report is damaged");
    index_.entries.push_back(entry);
  }

  // A modified file's line of what changed in its deep fields goes right after its path (the
  // first such line: the writers write one); any other into the entry's values.
  void ReadDetail(std::string_view text, ReportEntry& entry) {
    bool changed = entry.kind == ChangeKind::kModified && entry.changedLength == 0 && text.starts_with(kChangedLabel);
    if (!changed) return ReadDetailLine(text, entry);
    text.remove_prefix(kChangedLabel.size());
    index_.paths += text;
    entry.changedLength = static_cast<std::uint32_t>(text.size());
  }

  // A closing part: the line that says what it means, an empty line, then each item's line (a
  // folder's path, or a rule's pattern), its detail indented and an empty line, each handed to
  // take.
  template <typename Take>
  void ReadClosingPart(bool folders, Take take) {
    NextOrCut();
    Expect(!line_.empty(), "should say what the part's items mean: the report is damaged");
    NextOrCut();
    Expect(line_.empty(), "should be the empty line after what the part's items mean: the report is damaged");
    while (NextInPart()) {
      if (folders) ExpectPath();
      else Expect(!line_.starts_with(kDetailIndent), "should be a rule's pattern: the report is damaged");
      std::string item = line_;
      NextOrCut();
      Expect(line_.starts_with(kDetailIndent), "should give the detail of the item above: the report is damaged");
      take(std::move(item), line_.substr(kDetailIndent.size()));
      NextOrCut();
      Expect(line_.empty(), "should be the empty line that ends the item above: the report is damaged");
    }
  }

  void ReadFolderPart(FolderNoteKind kind) {
    ReadClosingPart(true, [&](std::string path, std::string reason) {
      index_.folderNotes.push_back({kind, std::move(path), std::move(reason)});
    });
  }

  void ReadIgnoreRules() {
    ReadClosingPart(false, [&](std::string pattern, std::string whose) {
      index_.ignoreRules.push_back({std::move(pattern), std::move(whose)});
    });
  }

  void ReadSignature() {
    ReadClosingPart(false, [&](std::string fingerprint, const std::string&) {
      index_.signedBy = std::move(fingerprint);
    });
  }

  SnapshotLines lines_;
  std::string path_;
  std::string line_;
  ReportIndex index_;
};

}  // namespace

ReportIndex ReadReport(std::unique_ptr<InputFile> file, const std::string& path) {
  return ReportReader(std::move(file), path).Read();
}

}  // namespace driftmark
