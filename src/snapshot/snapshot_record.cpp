/*
 * Turns a SnapshotRecord into the text of a record file and back, and decides whether two file
 * system identities are the same. SnapshotRecordText writes the format line, a note and the
 * fields; ReadSnapshotRecord takes them apart line by line and hands values of more than one part
 * to small helpers that fill the record in place. Both sides must agree on the keys and on the
 * escaping of the mount words, so a change to one needs the same change in the other. A malformed
 * value ends the reading with an IoError that carries the path and the line number.
 */
#include "snapshot/snapshot_record.h"

#include <charconv>
#include <limits>
#include <map>
#include <stdexcept>

#include "platform/io_error.h"
#include "platform/mount_words.h"
#include "snapshot/snapshot_lines.h"

namespace driftmark {
namespace {

constexpr std::string_view kNote =
    "# What Driftmark knows of the snapshot of the same name, less \".record\"; described in "
    "docs/file-formats.md of its source.";

void AppendField(std::string& text, std::string_view key, std::string_view value) {
  text.append(key).append(": ").append(value).append("\r\n");
}

// The text must be one number from end to end: from_chars stops at the first character it cannot
// use, so "12x" leaves end short of the text's end and is refused, as are an empty text, a value
// too large for 64 bits and a negative one. Refusing negatives lets ReadBindingField store the
// result in an unsigned length.
std::int64_t Number(std::string_view text, std::uint64_t lineNumber, const std::string& path) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    throw IoError(path, "line " + std::to_string(lineNumber) + ": \"" + std::string(text) + "\" is no number");
  return value;
}

// "Snapshot: <length> <checksum>", and the same of the deep record.
void ReadBindingField(std::string_view value, std::uint64_t& length, std::string& checksum, std::uint64_t lineNumber,
                      const std::string& path) {
  // Only the first blank splits: "1024 abc" gives length 1024 and checksum "abc". A value that
  // ends at that blank is refused, since an empty deepChecksum would later read as "no deep
  // record".
  std::size_t blank = value.find(' ');
  if (blank == std::string_view::npos || blank + 1 == value.size())
    throw IoError(path, "line " + std::to_string(lineNumber) + ": no length and checksum");
  length = Number(value.substr(0, blank), lineNumber, path);
  checksum = value.substr(blank + 1);
}

// "Not read fully: <errno> <path>".
void ReadNotReadFully(std::string_view value, SnapshotRecord& record, std::uint64_t lineNumber,
                      const std::string& path) {
  // The path may hold blanks itself, so the first one ends the error number: "13 D:\My Files\"
  // gives 13 and "D:\My Files\". The closing backslash demanded here also means that the path is
  // not empty.
  std::size_t blank = value.find(' ');
  if (blank == std::string_view::npos || !value.ends_with('\\'))
    throw IoError(path, "line " + std::to_string(lineNumber) + ": no reason and folder");
  std::int64_t error = Number(value.substr(0, blank), lineNumber, path);
  // Number gives 64 bits but the field is an int; without this test the cast below could change
  // the value.
  if (error > std::numeric_limits<int>::max())
    throw IoError(path, "line " + std::to_string(lineNumber) + ": no error number of the system");
  record.notReadFully.push_back({std::string(value.substr(blank + 1)), static_cast<int>(error)});
}

// "Ignore rule: <pattern>".
void ReadIgnoreRule(std::string_view value, SnapshotRecord& record, std::uint64_t lineNumber, const std::string& path) {
  // The exception for a bad pattern is turned into an IoError here, so that it names the file and
  // line like the reader's other errors.
  try {
    record.ignoreRules.Add(value);
  } catch (const std::invalid_argument& error) {
    throw IoError(path, "line " + std::to_string(lineNumber) + ": " + error.what());
  }
}

}  // namespace

FileSystemIdentity FileSystemIdentity::Of(const Drive& drive) {
  // Filled by position: all five are strings, so another order would still compile. It must follow
  // the fields as declared, with fileSystem as type and fileSystemRoot as folder.
  return {drive.uuid, drive.source, drive.fileSystem, drive.fileSystemRoot, drive.mountPoint};
}

bool FileSystemIdentity::Matches(const FileSystemIdentity& other) const {
  // With a UUID, source and type are not looked at: the same disk matches as /dev/sdb1 or
  // /dev/sdc1. The folder still counts, since one file system can be mounted by different folders.
  if (!uuid.empty()) return uuid == other.uuid && folder == other.folder;
  return other.uuid.empty() && source == other.source && type == other.type && folder == other.folder;
}

std::string FileSystemIdentity::Description() const {
  // Empty fields are spelled out, so the identity of a drive that is not listed reads "no mount
  // point (no source, no type)".
  std::string where = mountPoint.empty() ? "no mount point" : mountPoint;
  if (!uuid.empty()) return where + " (UUID " + uuid + ")";
  return where + " (" + (source.empty() ? "no source" : source) + ", " + (type.empty() ? "no type" : type) + ")";
}

std::string SnapshotRecordText(const SnapshotRecord& record) {
  std::string text;
  text.append(kRecordFormatLine).append("\r\n").append(kNote).append("\r\n");
  AppendField(text, "Snapshot", std::to_string(record.snapshotLength) + " " + record.snapshotChecksum);
  AppendField(text, "Drive", record.drivePath);
  const FileSystemIdentity& fs = record.fileSystem;
  // Left out when empty; the reader then leaves uuid empty, which gives the same identity back.
  if (!fs.uuid.empty()) AppendField(text, "UUID", MountWordEscaped(fs.uuid));
  AppendField(text, "Source", MountWordEscaped(fs.source));
  AppendField(text, "Type", MountWordEscaped(fs.type));
  AppendField(text, "Folder", MountWordEscaped(fs.folder));
  AppendField(text, "Mount point", MountWordEscaped(fs.mountPoint));
  // Program paths hold no line end: the name mapping writes control bytes as characters.
  for (const FolderNotReadFully& folder : record.notReadFully)
    AppendField(text, "Not read fully", std::to_string(folder.error) + " " + folder.path);
  // A pattern holds no control character: it is written as it stands.
  for (const IgnorePattern& pattern : record.ignoreRules.Patterns()) AppendField(text, "Ignore rule", pattern.Text());
  if (!record.deepChecksum.empty())
    AppendField(text, "Deep record", std::to_string(record.deepLength) + " " + record.deepChecksum);
  return text;
}

SnapshotRecord ReadSnapshotRecord(std::unique_ptr<InputFile> file, const std::string& path) {
  SnapshotLines lines(std::move(file), path);
  std::string line;
  if (!lines.Next(line) || line != kRecordFormatLine)
    throw IoError(path, "no snapshot record: its first line does not read \"" + std::string(kRecordFormatLine) + "\"");
  SnapshotRecord record;
  bool hasSnapshot = false, hasDrive = false;
  // Points into record, so a mount word goes straight to its field; record must therefore stay in
  // place while the loop runs.
  std::map<std::string_view, std::string*> words{{"UUID", &record.fileSystem.uuid},
                                                 {"Source", &record.fileSystem.source},
                                                 {"Type", &record.fileSystem.type},
                                                 {"Folder", &record.fileSystem.folder},
                                                 {"Mount point", &record.fileSystem.mountPoint}};
  while (lines.Next(line)) {
    if (line.empty() || line.starts_with('#')) continue;
    // No value the program records holds one, and a mount word would be cut at it.
    if (line.find('\0') != std::string::npos)
      throw IoError(path, "line " + std::to_string(lines.LineNumber()) + " holds a NUL byte, which no record holds");
    // The first ": " splits, so the value may hold another one. In "Drive: D:\" it is found at 5
    // and the value starts at 7. An empty value still needs the blank after its colon, as
    // AppendField writes it.
    std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
      throw IoError(path, "line " + std::to_string(lines.LineNumber()) + ": no \"Key: value\"");
    std::string_view key = std::string_view(line).substr(0, colon);
    std::string_view value = std::string_view(line).substr(colon + 2);
    // Keys may come in any order. A repeated "Snapshot", "Drive" or mount word replaces the
    // earlier value, while each "Not read fully" line adds a folder.
    if (key == "Snapshot") {
      ReadBindingField(value, record.snapshotLength, record.snapshotChecksum, lines.LineNumber(), path);
      hasSnapshot = true;
    } else if (key == "Deep record") {
      ReadBindingField(value, record.deepLength, record.deepChecksum, lines.LineNumber(), path);
    } else if (key == "Drive") {
      record.drivePath = value;
      hasDrive = true;
    } else if (key == "Not read fully") {
      ReadNotReadFully(value, record, lines.LineNumber(), path);
    } else if (key == "Ignore rule") {
      ReadIgnoreRule(value, record, lines.LineNumber(), path);
    } else if (auto word = words.find(key); word != words.end()) {
      *word->second = MountWordUnescaped(value);
    }
  }
  // Flags are tested, not values, because a length of 0 is a valid number. Mount words are not
  // demanded: a missing one stays empty and is compared as such by Matches.
  if (!hasSnapshot || !hasDrive) throw IoError(path, "the record names no snapshot or no drive");
  return record;
}

}  // namespace driftmark
