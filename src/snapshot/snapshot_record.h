#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "platform/text_file.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

// Which file system a snapshot was taken of, as the mount table and the device told then.
struct FileSystemIdentity {
  std::string uuid;        // empty where the system told none
  std::string source;      // what was mounted: /dev/sdb1, server:/export
  std::string type;        // ext4, nfs4, ...
  std::string folder;      // the folder of the file system shown at the mount point
  std::string mountPoint;  // where it was mounted: for messages, never for matching

  static FileSystemIdentity Of(const Drive& drive);

  // Whether a file system is this one: by its UUID and folder where this one had a UUID (a
  // disk moved to another device keeps it), else by source, type and folder, and then only a
  // file system without a UUID matches (a new disk on the old one's device node does not).
  bool Matches(const FileSystemIdentity& other) const;
  // "/mnt/data (UUID 3f2a…)" or "/mnt/data (server:/export, nfs4)", for messages.
  std::string Description() const;

  bool operator==(const FileSystemIdentity&) const = default;
};

// A folder that the snapshot's walk could not read fully, and the system's reason (errno).
struct FolderNotReadFully {
  std::string path;  // program path, with its trailing backslash
  int error = 0;

  bool operator==(const FolderNotReadFully&) const = default;
};

// What the program knows of a snapshot beyond its own lines, kept beside it in a file of its
// own so that the snapshot keeps its format to the byte (docs/file-formats.md). It is bound
// to its snapshot by the snapshot's length and checksum.
struct SnapshotRecord {
  std::uint64_t snapshotLength = 0;
  std::string snapshotChecksum;  // as Checksum::Text gives it
  std::string drivePath;         // "D:\"
  FileSystemIdentity fileSystem;
  std::vector<FolderNotReadFully> notReadFully;  // in walk order
  IgnoreRules ignoreRules = {};                  // in force for the snapshot's walk
  // The deep record written beside the snapshot, by its length and checksum; an empty
  // checksum where none was.
  std::uint64_t deepLength = 0;
  std::string deepChecksum;

  bool operator==(const SnapshotRecord&) const = default;
};

// The record of the snapshot at a path: the same path with ".record" added.
inline std::string RecordPathOf(const std::string& snapshotPath) { return snapshotPath + ".record"; }
inline constexpr std::string_view kRecordSuffix = ".record";
// A record's first line.
inline constexpr std::string_view kRecordFormatLine = "Driftmark snapshot record 1";

// The record's text: its first line names the format, then one "Key: value" line each.
std::string SnapshotRecordText(const SnapshotRecord& record);

// The record read from its lines. Lines of keys it does not know are passed over, so that a
// later program's record still tells what this one needs. Throws IoError naming path, and the
// line, for a file that is not a record or is damaged.
SnapshotRecord ReadSnapshotRecord(std::unique_ptr<InputFile> file, const std::string& path);

}  // namespace driftmark
