#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "report/change_counts.h"
#include "scan/drive_walk.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

// The closing part of a report, after its sections, written only when listings of the drive
// failed: a heading "Folders Not Read Fully", a line that says what that means for the
// sections and an empty line, then for each folder its path, the reason indented by 20
// blanks, and an empty line.
// A report whose new and deleted files leave such folders out must not look complete.
void WriteUnreadFolders(TextWriter& report, const std::vector<UnreadFolder>& folders);

// The reasons of folders not checked.
inline constexpr const char* kMountedThereText =
    "another file system is mounted there: its files are reported neither as modified nor as deleted";
// "the snapshot could not read it fully (Input/output error): entries that it did not list are
// not reported as new"; of diff, which snapshot it was ("the newer snapshot") and what its
// entries are not reported as ("deleted").
std::string NotReadFullyBySnapshotText(int error, std::string_view snapshot = "the snapshot",
                                       std::string_view notReportedAs = "new");
// "it could not be entered (Permission denied): its files are reported neither as ...".
std::string NotEnteredText(int error);
// Of a file whose bytes could not be compared: "its bytes could not be compared (contents not
// read: Permission denied): ...", from the deep change's item.
std::string ContentsNotComparedText(std::string_view notCompared);

// After that, only when there are such folders: a heading "Folders Not Checked", a line that
// says what that means, an empty line, then for each folder its path, the reason indented by
// 20 blanks, and an empty line.
void WriteFoldersNotChecked(TextWriter& report, const std::vector<FolderNotChecked>& folders);

// The two sides of a comparison whose rules were applied.
enum class RuleSides { kSnapshotAndToday, kTwoSnapshots };

// Last, only where rules were applied: a heading "Ignore Rules", a line that says what that
// means, an empty line, then for each rule of either side (the later side's first) its
// pattern, whose rule it was indented by 20 blanks, and an empty line. Reports of drives
// without rules keep the form they always had.
void WriteIgnoreRules(TextWriter& report, const IgnoreRules& earlier, const IgnoreRules& later,
                      RuleSides sides = RuleSides::kSnapshotAndToday);

// After all, only for a comparison with a snapshot whose signature was verified: a heading
// "Signature Verified", a line that says what that means, an empty line, then the key's
// fingerprint, which snapshots it signed indented by 20 blanks, and an empty line.
void WriteSignatureVerified(TextWriter& report, const std::string& fingerprint,
                            RuleSides sides = RuleSides::kSnapshotAndToday);

}  // namespace driftmark
