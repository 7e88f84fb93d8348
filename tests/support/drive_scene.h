#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/records.h"
#include "report/find_changes.h"
#include "support/lines.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/time_zone.h"

namespace driftmark::testing {

Lines Join(std::initializer_list<Lines> parts);
// A report section's five heading lines and its entries, or "No Changes".
Lines Section(const std::string& title, const Lines& entries = {});
// The closing parts "Folders Not Read Fully" and "Folders Not Checked" of a report, for
// (folder, reason) pairs.
using FolderReasons = std::vector<std::pair<std::string, std::string>>;
Lines UnreadFoldersPart(const FolderReasons& folders);
Lines FoldersNotCheckedPart(const FolderReasons& folders);
// The closing part "Ignore Rules" of a report, for (pattern, whose) pairs.
Lines IgnoreRulesPart(const FolderReasons& rules);

// A drive C: to snapshot and compare, a drive D: that holds the snapshots and reports, the
// test platform's fixed clock, UTC, and the expected lines of the reports.
class DriveScene {
 public:
  DriveScene();

  // A file of drive C: last written at 19-6-2003 14:30:5:0; returns its host path.
  std::string Put(const std::string& relative, const std::string& content);
  // Takes a snapshot of C: into D:\Snapshots\; returns its program path.
  std::string TakeSnapshotOfC(const IgnoreRules& rules = IgnoreRules());
  FindChangesOutcome Find(const std::string& snapshotPath, ChangeOptions options = {}, bool anyFileSystem = false,
                          const IgnoreRules& rules = IgnoreRules());
  Lines ReportOf(const FindChangesOutcome& outcome);
  Lines LinesOf(const std::string& programPath);

  Lines Header(const std::string& snapshotPath);
  // The whole report of a pass with all options that found nothing.
  Lines NoChanges(const std::string& snapshotPath);
  // The entry of a file listed as new, from the file as it is now.
  Lines NewEntry(const std::string& path);
  // The entry of a deleted file whose record was stored as given.
  Lines DeletedEntry(const std::string& path, const DirectoryRecord& stored);
  // The entry of a file whose size or attributes changed, and neither of its times.
  Lines ModifiedEntry(const std::string& path, const DirectoryRecord& stored);
  // A folder's entry in any section.
  static Lines FolderEntry(const std::string& path) { return {path, ""}; }
  // dateLabel + date + timeLabel + time of a file time, as the entries write them.
  static std::string TimeText(FileTime time, const char* dateLabel, const char* timeLabel);

  ZoneGuard utc{"UTC0"};
  TempFolder drive;
  TempFolder work;
  TestPlatform platform;
  RecordingHost host;
};

}  // namespace driftmark::testing
