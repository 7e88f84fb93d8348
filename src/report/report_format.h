#pragma once

#include <string_view>

#include "snapshot/snapshot_head.h"

namespace driftmark {

// What the writer of a report and its reader agree on. The start of the title and the mark of
// the rules are in snapshot/snapshot_head.h, which tells a report given as a snapshot by them.

// The title, between two rules as long as it:
// kReportTitleStart + drive root + kTitleDateLabel + date + kTitleSnapshotLabel + snapshot
// name + kTitleEnd, such as "Report of Changes on C:\ as at <date> compared against "<name>"".
inline constexpr std::string_view kTitleDateLabel = " as at ";
inline constexpr std::string_view kTitleSnapshotLabel = " compared against \"";
inline constexpr std::string_view kTitleEnd = "\"";

// The titles of the parts, in the order they are written. Each heading is an empty line, a
// rule as long as the title, the title, the rule again and an empty line.
inline constexpr std::string_view kNewFilesTitle = "New Files";
inline constexpr std::string_view kModifiedFilesTitle = "Modified Files";
inline constexpr std::string_view kDeletedTitle = "Deleted Files/Directories";
inline constexpr std::string_view kNotReadFullyTitle = "Folders Not Read Fully";
inline constexpr std::string_view kNotCheckedTitle = "Folders Not Checked";
inline constexpr std::string_view kIgnoreRulesTitle = "Ignore Rules";
inline constexpr std::string_view kSignatureTitle = "Signature Verified";

// A section without entries holds this line and an empty line.
inline constexpr std::string_view kNoChanges = "No Changes";

// What starts every detail line of an entry or of a closing part's item: 20 blanks.
inline constexpr std::string_view kDetailIndent = "                    ";

// A detail line of a file entry: label, its values, then, where there is one, a blank,
// secondLabel and as many values again. Values are separated by a blank; a stored token of a
// snapshot brings the blank that followed it there instead, so such a line may end in one.
struct DetailLine {
  std::string_view label;
  std::string_view secondLabel;
  int valuesPerLabel;
};
inline constexpr std::string_view kValueSeparator = " ";

// Size and attribute code ("512 [-----A---]"): of a new file as it is, of a deleted one as stored.
inline constexpr DetailLine kSizeLine{"File Size: ", "", 2};
// Creation date and time: of a new file, of a deleted one.
inline constexpr DetailLine kCreationLine{"Creation Date: ", "Creation Time: ", 1};
// Last-write date and time: of a new file, then of a deleted one.
inline constexpr DetailLine kLastModifiedLine{"Last Modified Date: ", "Last Modified Time: ", 1};
inline constexpr DetailLine kModifiedLine{"Modified Date: ", "Modified Time: ", 1};
// A modified file: the stored size and code, then today's; the pairs of dates and times where
// they changed.
inline constexpr DetailLine kOldAndNewSizeLine{"Old File Size: ", "New File Size: ", 2};
inline constexpr DetailLine kOldCreationLine{"Old Creation Date: ", "Old Creation Time: ", 1};
inline constexpr DetailLine kNewCreationLine{"New Creation Date: ", "New Creation Time: ", 1};
inline constexpr DetailLine kOldModifiedLine{"Old Modified Date: ", "Old Modified Time: ", 1};
inline constexpr DetailLine kNewModifiedLine{"New Modified Date: ", "New Modified Time: ", 1};
// A file listed as new or modified whose record was gone when its entry was written.
inline constexpr DetailLine kNoLongerExistsLine{"This file no longer exists.", "", 0};
inline constexpr DetailLine kCannotBeLookedUpLine{"This file cannot be looked up now.", "", 0};

// What begins the detail line of a modified file's entry that names what changed in its deep
// fields: "Changed: mode 0644 -> 4755; change time".
inline constexpr std::string_view kChangedLabel = "Changed: ";

}  // namespace driftmark
