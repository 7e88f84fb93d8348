/*
 * Picks from a folder the snapshots that belong to a drive, and words the time at which one was
 * taken. ListDriveSnapshots filters in steps: directory attributes and names first, then the
 * file's first lines, then its record. Files that fail to open or read are settled inside the
 * helpers, so one bad file does not end the listing.
 */
#include "snapshot/snapshot_selection.h"

#include <algorithm>

#include "platform/io_error.h"
#include "platform/name_order.h"
#include "platform/text_file.h"
#include "snapshot/details_line.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record_file.h"

namespace driftmark {
namespace {

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

bool IsOfDrive(const std::string& path, Platform& platform, const std::string& drivePath) {
  try {
    std::vector<std::string> lines = ReadFirstLines(platform.OpenFile(path), 3);
    // A first line as long as the limit was cut there, so its file is no snapshot. Index 2 is
    // valid even for a shorter file, because missing lines read as empty.
    return lines[0].size() < kMaxHeaderLine && RecordsDrive(lines[2], drivePath);
  } catch (const IoError&) {
    return false;  // a subfolder, a FIFO or an unreadable file is no snapshot
  }
}

// A record that cannot be read leaves the snapshot listed: comparing it then says what is wrong.
bool OfOtherFileSystem(Platform& platform, const std::string& path, const FileSystemIdentity& drive) {
  try {
    std::optional<SnapshotRecord> record = LoadSnapshotRecord(platform, path);
    return record && !record->fileSystem.Matches(drive);
  } catch (const IoError&) {
    return false;
  }
}

}  // namespace

SnapshotList ListDriveSnapshots(Platform& platform, const std::string& snapshotDir, const std::string& drivePath) {
  SnapshotList list;
  // Points into records, which must not change while it is in use; the name is copied out before
  // the function returns.
  const DirectoryRecord* newest = nullptr;
  std::vector<DirectoryRecord> records = platform.ListFolder(snapshotDir);
  FileSystemIdentity drive = IdentityOfDrive(platform, drivePath);
  for (const DirectoryRecord& record : records) {
    // snapshotDir is joined to the names as it stands, so it must end with its separator.
    if (IsDotEntry(record.name) || record.IsDirectory() || (record.attributes & kSystem) ||
        IsUnfinishedFileName(record.name))
      continue;
    if (!IsOfDrive(snapshotDir + record.name, platform, drivePath)) continue;
    if (OfOtherFileSystem(platform, snapshotDir + record.name, drive)) {
      list.ofOtherFileSystems.push_back(record.name);
      continue;
    }
    list.names.push_back(record.name);
    // Reached only by snapshots that enter names, so one of another file system cannot become the
    // newest.
    if (!newest || record.lastWriteTime > newest->lastWriteTime) newest = &record;
  }
  std::sort(list.names.begin(), list.names.end(), NameLess);
  std::sort(list.ofOtherFileSystems.begin(), list.ofOtherFileSystems.end(), NameLess);
  if (newest) list.newest = newest->name;
  return list;
}

std::string ClockText(const LocalTime& time) {
  // Midnight stays 0: 0:05 gives "00:05am", 12:05 gives "12:05pm" and 14:30 gives "02:30pm".
  int shown = time.hour <= 12 ? time.hour : time.hour - 12;
  std::string text;
  AppendTwoDigits(text, shown);
  text += ':';
  AppendTwoDigits(text, time.minute);
  text += time.hour < 12 ? "am" : "pm";
  return text;
}

std::string SnapshotTimeText(const LocalTime& written) {
  std::string text = "Snapshot taken on ";
  AppendDate(text, written);
  text += " at " + ClockText(written);
  return text;
}

}  // namespace driftmark
