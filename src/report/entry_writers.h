#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"
#include "platform/records.h"
#include "platform/text_file.h"
#include "snapshot/deep_record.h"

namespace driftmark {

// The detail lines of one file entry of a report, after its path line. Every detail line
// starts with 20 blanks and the entry ends with an empty line. Current values are written as
// a details line writes them; stored values are the tokens of the snapshot's details line,
// each keeping the blank that followed it there.

// Of a file whose deep fields are not known to differ.
inline const std::vector<DeepChange> kNoDeepChanges;

// One detail line: 20 blanks and the text, or its pieces one after the other.
void WriteDetail(TextWriter& report, std::string_view text);
void WriteDetail(TextWriter& report, std::initializer_list<std::string_view> pieces);

// A file's current values as the entries write them.
struct CurrentValues {
  std::string sizeAndCode;  // "512 [-----A---]"
  std::string creationDate;
  std::string creationTime;
  std::string lastWriteDate;
  std::string lastWriteTime;
};
// Of a file as it is now.
CurrentValues CurrentValuesOf(const DirectoryRecord& record);
// As a details line recorded them: where two snapshots are compared, the newer one stands
// for the drive as it is now. A token that the line lacks is empty.
CurrentValues RecordedValues(std::string_view details);

// Size and attribute code, creation date and time, last-write date and time of a new file.
void WriteNewFileEntry(const CurrentValues& now, TextWriter& report);
inline void WriteNewFileEntry(const DirectoryRecord& record, TextWriter& report) {
  WriteNewFileEntry(CurrentValuesOf(record), report);
}

// The old and the new size and attribute code; then the old and new creation date and time
// when either changed, and the old and new last-write date and time when either changed;
// then, where the deep fields changed, a line "Changed: " and what did.
void WriteModifiedFileEntry(const CurrentValues& now, TextWriter& report, std::string_view storedDetails,
                            const std::vector<DeepChange>& deepChanges = kNoDeepChanges);
inline void WriteModifiedFileEntry(const DirectoryRecord& record, TextWriter& report, std::string_view storedDetails,
                                   const std::vector<DeepChange>& deepChanges = kNoDeepChanges) {
  WriteModifiedFileEntry(CurrentValuesOf(record), report, storedDetails, deepChanges);
}

// Of a folder whose deep fields changed: the line "Changed: " and what did, and the empty line
// (which ends a file's entry too).
void WriteModifiedFolderEntry(TextWriter& report, const std::vector<DeepChange>& deepChanges);

// The stored size and attribute code, creation date and time, last-write date and time.
void WriteDeletedFileEntry(TextWriter& report, std::string_view storedDetails);

// For a file listed as new or modified whose record is no longer to be had when its entry is
// written: a line saying that it no longer exists (kMissing) or cannot be looked up (kUnknown).
void WriteUnavailableFileEntry(TextWriter& report, LookupStatus status);

}  // namespace driftmark
