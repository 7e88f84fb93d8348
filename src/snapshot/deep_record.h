#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/digest.h"
#include "platform/records.h"
#include "platform/text_file.h"
#include "snapshot/snapshot_lines.h"

namespace driftmark {

// The deep record of the snapshot at a path: the same path with ".deep" added.
inline std::string DeepRecordPathOf(const std::string& snapshotPath) { return snapshotPath + ".deep"; }
inline constexpr std::string_view kDeepSuffix = ".deep";
// A deep record's first line: of this version, whose lines name folders too, and of the
// earlier one, which named files alone.
inline constexpr std::string_view kDeepFormatLine = "Driftmark deep record 2";
inline constexpr std::string_view kFilesOnlyDeepFormatLine = "Driftmark deep record 1";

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
// tab-separated, with its line end (docs/file-formats.md). A folder's own line has its path
// and an empty name.
void AppendDeepLine(std::string& text, std::string_view folderPath, std::string_view name, const DeepFields& fields);

// The bits of a mode that tell the file's type, and those of its permissions (setuid, setgid
// and sticky included).
inline constexpr std::uint32_t kFileTypeBits = 0170000;
inline constexpr std::uint32_t kPermissionBits = 07777;
// A number in octal, of at least so many digits: "0644".
std::string OctalText(std::uint32_t value, int digits);

// A link target with each byte that could break a line or a field (a control byte, DEL) and
// each backslash written as \ and three octal digits.
std::string EscapedTarget(std::string_view target);

// The kinds of what differs in a file's deep fields, in the order a report names them. kOther
// is a text of no known kind, as a report read back may hold one; no comparison finds it.
enum class DeepChangeKind : std::uint8_t { kContents, kMode, kOwner, kGroup, kLinkTarget, kInode, kLinks, kChangeTime, kOther };
inline constexpr std::size_t kDeepChangeKinds = 8;  // the known ones, kOther left out

// How a file's bytes compare with the digest that the record holds.
enum class ContentsComparison : std::uint8_t { kDiffer, kNotReadNow, kNotReadThen };

// One deep field that differs between a file's recorded and current deep fields, with both
// values of it.
struct DeepChange {
  DeepChangeKind kind = DeepChangeKind::kOther;
  std::uint64_t recorded = 0, now = 0;  // a mode, owner, group, inode or number of links
  std::string recordedTarget = {}, nowTarget = {};  // of a link target: its bytes
  ContentsComparison contents = ContentsComparison::kDiffer;  // of contents
  std::string reason = {};  // of contents not read, now or when the snapshot was taken: why

  // That the bytes could not be compared: no proof that they changed, nor that they did not.
  bool ContentsNotCompared() const {
    return kind == DeepChangeKind::kContents && contents != ContentsComparison::kDiffer;
  }
  bool operator==(const DeepChange&) const = default;
};

// What differs between a file's recorded and current deep fields, in the order of the kinds;
// none where nothing does. Bytes that could not be read, now or when the snapshot was taken,
// are an item with the reason: they were not checked, and so are no proof that nothing
// changed. A file that differs in that item alone is not known to have changed.
std::vector<DeepChange> DeepChanges(const DeepFields& recorded, const DeepFields& now);
// The same of a folder: its mode, owner and group alone. Its links and change time move with
// every entry added or removed in it, and would name every folder whose files changed.
std::vector<DeepChange> FolderDeepChanges(const DeepFields& recorded, const DeepFields& now);

// Reads a deep record beside the snapshot that it belongs to, one file at a time in the
// snapshot's order, and each folder too where it holds folders. Throws IoError naming the deep
// record, and the line, where it is no deep record, is damaged or lists other files than the
// snapshot.
class DeepRecordReader {
 public:
  DeepRecordReader(std::unique_ptr<InputFile> file, const std::string& path);

  // Whether it holds the folders' lines: an earlier version's deep record holds files alone.
  bool HoldsFolders() const { return holdsFolders_; }
  // The fields recorded for the snapshot's next file, or folder where it holds folders, whose
  // path is given.
  const DeepFields& Next(std::string_view path);
  // That no line is left once the snapshot is read whole.
  void End();

 private:
  bool NextEntry();
  [[noreturn]] void Damaged(const std::string& reason) const;

  SnapshotLines lines_;
  std::string path_;
  bool holdsFolders_ = true;
  std::string line_;
  DeepFields fields_;
};

}  // namespace driftmark
