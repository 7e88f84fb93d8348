#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "snapshot/deep_record.h"
#include "snapshot/ignore_rules.h"
#include "snapshot/snapshot_lines.h"
#include "snapshot/snapshot_reading.h"

namespace driftmark {

// A snapshot's entries one by one, each file's with its details line (and its deep fields,
// where the snapshot's deep record is read along), but for those that the rules leave out.
class SnapshotEntries {
 public:
  // drivePath: where every entry must lie, for a snapshot whose entries are looked up on the
  // drive; empty where none is. deep: the snapshot's deep record, or null.
  SnapshotEntries(SnapshotLines& lines, const std::string& snapshotPath, IgnoredEntries& ignored,
                  std::string_view drivePath = {}, DeepRecordReader* deep = nullptr);

  // The next entry; false after the last. Throws IoError naming the snapshot and the line of
  // an entry that lies off the drive.
  bool Next();
  std::string_view Path() const { return path_; }
  std::string_view Details() const { return details_; }
  EntryKind Kind() const { return kind_; }
  // Of a file, where the deep record is read along.
  const DeepFields& Deep() const { return deep_; }
  std::uint64_t Position() const { return lines_.Position(); }
  // The number of the entry's own line, from 1.
  std::uint64_t LineNumber() const { return lineNumber_; }

  // A hand-edited snapshot may list an entry twice: it is named, as its second listing would
  // otherwise read as the entry deleted, or pass for a snapshot that was whole.
  [[noreturn]] void ListedTwice() const;

 private:
  void CheckOnDrive() const;

  SnapshotLines& lines_;
  const std::string& snapshotPath_;
  IgnoredEntries& ignored_;
  std::string_view drivePath_;
  DeepRecordReader* deepRecord_;
  std::string line_;
  std::uint64_t lineNumber_ = 0;
  std::string_view path_;  // in line_
  EntryKind kind_ = EntryKind::kNone;
  std::string details_;
  DeepFields deep_;
};

}  // namespace driftmark
