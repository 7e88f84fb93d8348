/*
 * Prunes a folder to the newest files of one drive's name form. Candidates filters the folder's
 * listing and sorts it, RemoveAllButNewest goes through what lies past the number to keep, and
 * Remove deletes one path, telling err of a failure.
 */
#include "cli/kept_files.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "cli/console.h"
#include "cli/host_paths.h"
#include "cli/terminal_text.h"
#include "snapshot/dated_name.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_signature.h"
#include "snapshot/snapshot_selection.h"

namespace driftmark {
namespace {

// The files of the name form in the folder, newest first (by name where written alike).
std::vector<DirectoryRecord> Candidates(Platform& platform, const KeptFiles& kept) {
  // Filled for snapshots only, whose name is not enough to tell that they are the drive's.
  std::set<std::string> ofDrive;
  if (kept.snapshots) {
    SnapshotList list = ListDriveSnapshots(platform, kept.folder, std::string(1, kept.driveLetter) + ":\\");
    ofDrive.insert(list.names.begin(), list.names.end());
  }
  std::vector<DirectoryRecord> files;
  for (DirectoryRecord& record : platform.ListFolder(kept.folder)) {
    bool regular = !record.IsDirectory() && !(record.attributes & kSystem) && !IsUnfinishedFileName(record.name);
    if (!regular || !IsDatedFileName(record.name, kept.prefix, kept.driveLetter)) continue;
    if (kept.snapshots && !ofDrive.contains(record.name)) continue;
    files.push_back(std::move(record));
  }
  std::sort(files.begin(), files.end(), [&](const DirectoryRecord& a, const DirectoryRecord& b) {
    // The file just written sorts first whatever its time, so a clock that was set back cannot
    // push it past the kept ones.
    bool aJust = a.name == kept.justWritten, bJust = b.name == kept.justWritten;
    if (aJust != bJust) return aJust;
    if (a.lastWriteTime != b.lastWriteTime) return a.lastWriteTime > b.lastWriteTime;
    return a.name > b.name;
  });
  return files;
}

bool Remove(Platform& platform, const std::string& path, std::ostream& err) {
  Result<void> removed = platform.DeleteFile(path);
  // A file already missing counts as removed, so a snapshot without a signature still has its
  // other files removed.
  if (removed || removed.Error().Missing()) return true;
  err << kProgramName << ": --keep: cannot remove " << TerminalSafe(HostPathOf(platform, path)) << ": "
      << std::strerror(removed.Error().number) << '\n';
  return false;
}

}  // namespace

void RemoveAllButNewest(Platform& platform, const KeptFiles& kept, std::ostream& err) {
  std::vector<DirectoryRecord> files = Candidates(platform, kept);
  // With a keep of 3 and five files, indexes 3 and 4 go; a keep of 0 acts as 1, which spares index
  // 0, the file just written. A failed removal ends the chain for that snapshot only.
  for (std::size_t i = std::max<std::size_t>(kept.keep, 1); i < files.size(); ++i) {
    std::string path = kept.folder + files[i].name;
    // A snapshot goes first, then its signature, its deep record and its record: one left alone
    // binds nothing.
    if (Remove(platform, path, err) && kept.snapshots && Remove(platform, SignaturePathOf(path), err) &&
        Remove(platform, DeepRecordPathOf(path), err))
      Remove(platform, RecordPathOf(path), err);
  }
}

}  // namespace driftmark
