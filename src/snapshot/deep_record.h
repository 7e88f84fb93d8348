#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/digest.h"
#include "platform/records.h"
#include "platform/text_file.h"
#include "snapshot/snapshot_lines.h"

namespace driftmark {

// The deep record of the snapshot at a path: the same path with ".deep" added.
inline std::string DeepRecordPathOf(const std::string& snapshotPath) { return snapshotPath + ".deep"; }
inline constexpr std::string_view kDeepSuffix = ".deep";
// A deep record's first line.
inline constexpr std::string_view kDeepFormatLine = "Driftmark deep record 1";

// What a snapshot records beside it: nothing more, the deep fields, or those and a digest of
// each regular file's bytes.
struct DeepRequest {
  bool deep = false;
  std::optional<DigestKind> contents = {};  // only with deep

  bool operator==(const DeepRequest&) const = default;
};

// The deep record's first lines: its format and a note on what it is.
std::string DeepRecordHead();
// The line of one file: its path (a folder path and a name) and its deep fields,
// tab-separated, with its line end (docs/file-formats.md).
void AppendDeepLine(std::string& text, std::string_view folderPath, std::string_view name, const DeepFields& fields);

// A link target with each byte that could break a line or a field (a control byte, DEL) and
// each backslash written as \ and three octal digits.
std::string EscapedTarget(std::string_view target);

// What differs between a file's recorded and current deep fields, for a report:
// "contents; mode 0644 -> 4755; owner 0 -> 999; change time"; empty where nothing does. Bytes
// that could not be read, now or when the snapshot was taken, are said with the reason: they
// were not checked, and so are no proof that nothing changed.
std::string DeepChanges(const DeepFields& recorded, const DeepFields& now);
// The item of DeepChanges that says the bytes could not be compared, now or when the snapshot
// was taken ("contents not read: Permission denied"); empty where they could be, or where the
// record holds no digest. A file that differs in that item alone is not known to have changed.
std::string ContentsNotCompared(const DeepFields& recorded, const DeepFields& now);

// Reads a deep record beside the snapshot that it belongs to, one file at a time in the
// snapshot's order. Throws IoError naming the deep record, and the line, where it is no deep
// record, is damaged or lists other files than the snapshot.
class DeepRecordReader {
 public:
  DeepRecordReader(std::unique_ptr<InputFile> file, const std::string& path);

  // The fields recorded for the snapshot's next file, whose path is given.
  const DeepFields& Next(std::string_view path);
  // That no line is left once the snapshot is read whole.
  void End();

 private:
  bool NextEntry();
  [[noreturn]] void Damaged(const std::string& reason) const;

  SnapshotLines lines_;
  std::string path_;
  std::string line_;
  DeepFields fields_;
};

}  // namespace driftmark
