#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace driftmark {

// What a report says of one file or folder, as read back from the report's text.
enum class ChangeKind : std::uint8_t { kNew, kModified, kDeleted };

// The time the entries write ("19-6-2003" and "14:30:5:0", local time) as milliseconds
// since 1 January 1970 of that local calendar: comparable, and turned back without a zone.
inline constexpr std::int64_t kNoTime = INT64_MIN;

// One side of a file entry: the stored values of a deleted file or the old side of a
// modified one, the current values of a new file or the new side of a modified one. A value
// that the entry does not give (a modified entry gives its times only where they changed), or
// that a damaged snapshot's details left unreadable, is unknown.
struct FileValues {
  std::uint64_t size = 0;
  std::int64_t created = kNoTime;
  std::int64_t written = kNoTime;
  char attributes[9] = {};  // the code between its brackets, "-----A---"; empty when unknown
  bool sizeKnown = false;

  bool AttributesKnown() const { return attributes[0] != 0; }
  std::string_view AttributeCode() const { return {attributes, AttributesKnown() ? sizeof attributes : 0}; }
};

// What the report wrote instead of a file's values, when it could no longer look it up.
enum class EntryNote : std::uint8_t { kNone, kNoLongerExists, kCannotBeLookedUp };

struct ReportEntry {
  std::uint64_t pathOffset = 0;  // the path, as the report writes it, in ReportIndex::paths
  std::uint32_t pathLength = 0;
  // A modified file's text after "Changed: ", right after its path in ReportIndex::paths;
  // 0 where its entry has no such line.
  std::uint32_t changedLength = 0;
  ChangeKind kind = ChangeKind::kNew;
  bool folder = false;  // the path ends with a backslash
  EntryNote note = EntryNote::kNone;
  FileValues before;  // deleted and modified files
  FileValues after;   // new and modified files
};

// The entries of one section, a range of ReportIndex::entries; absent when not wanted.
struct SectionRange {
  bool present = false;
  std::uint64_t first = 0;
  std::uint64_t count = 0;
};

// A folder that a closing part names, and the reason it gives.
enum class FolderNoteKind : std::uint8_t { kNotReadFully, kNotChecked };
struct FolderNote {
  FolderNoteKind kind;
  std::string path;
  std::string reason;
};

// A rule that the closing part "Ignore Rules" names, and whose it was.
struct AppliedRule {
  std::string pattern;
  std::string whose;
};

// A whole report, read: its header, its entries back to back with their paths (and what
// changed in the deep fields of modified files) in one string, and the folders and rules of
// its closing parts.
struct ReportIndex {
  std::string drivePath;     // "C:\"
  std::string dateText;      // as the title gives it
  std::string snapshotName;  // between the quotation marks of the title
  SectionRange sections[3];  // by ChangeKind
  std::vector<ReportEntry> entries;
  std::string paths;
  std::vector<FolderNote> folderNotes;
  std::vector<AppliedRule> ignoreRules;
  std::string signedBy;  // the fingerprint that "Signature Verified" names; empty without it

  // A report of its header alone: the pass was cancelled.
  bool Cancelled() const { return !sections[0].present && !sections[1].present && !sections[2].present; }
  const SectionRange& Section(ChangeKind kind) const { return sections[static_cast<int>(kind)]; }
  std::string_view PathOf(const ReportEntry& entry) const { return {paths.data() + entry.pathOffset, entry.pathLength}; }
  std::string_view ChangedOf(const ReportEntry& entry) const {
    return {paths.data() + entry.pathOffset + entry.pathLength, entry.changedLength};
  }
};

// A path as a report writes it, split into its folder, with the folder's trailing backslash
// ("C:\a\"), and its last name ("b.txt", or "b" for the folder "C:\a\b\"). The names are in
// the program's form, where a backslash or a control byte of a name is a private-use character:
// the backslashes are the separators.
struct PathParts {
  std::string_view folder;
  std::string_view name;
};
inline PathParts SplitPath(std::string_view path) {
  std::string_view whole = path.ends_with('\\') ? path.substr(0, path.size() - 1) : path;
  std::size_t separator = whole.rfind('\\');
  if (separator == std::string_view::npos) return {{}, whole};
  return {whole.substr(0, separator + 1), whole.substr(separator + 1)};
}

}  // namespace driftmark
