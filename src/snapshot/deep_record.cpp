/*
 * Turns deep fields into lines of text and back, and compares two sets of them. AppendDeepLine
 * writes nine tab-separated fields, with the link target and contents escaped so that neither can
 * break the line. DeepRecordReader checks the format line in its constructor, then moves forward
 * one entry for each Next, which splits the line with Fields and parses it with ReadFields; End
 * checks that no entry is left. The reader holds one line and one set of fields and can't go back,
 * so its calls must follow the snapshot's order. DeepChanges needs no reader: it compares two
 * DeepFields values.
 */
#include "snapshot/deep_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/digest.h"
#include "platform/io_error.h"

namespace driftmark {
namespace {

constexpr std::string_view kNote =
    "# The deep fields of the folders and files of the snapshot of the same name, less \".deep\"; described in "
    "docs/file-formats.md of its source.";

// Takes the whole text or fails: from_chars stops at the first character that it can't use, so the
// check of end refuses "12x". A number too large for its type is an error and does not wrap.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The unsigned type matters: as a negative char, a byte from 0x80 up would count as below 0x20,
// and UTF-8 names would be escaped needlessly.
bool IsEscaped(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

// Undoes EscapedTarget: "a\011b" becomes a, a tab and b. Fails where fewer than three characters
// follow a backslash, where they are not octal digits, or where they exceed a byte, as \400 (256)
// does; target is then partly filled.
bool Unescape(std::string_view text, std::string& target) {
  target.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      target.push_back(text[i]);
      continue;
    }
    unsigned value = 0;
    if (i + 3 >= text.size()) return false;
    if (!ReadNumber(text.substr(i + 1, 3), value, 8) || value > 0xFF) return false;
    target.push_back(static_cast<char>(value));
    // Lands on the last digit; the loop's own step moves past it.
    i += 3;
  }
  return true;
}

// Keeps empty fields, so a line without link target and contents still splits into nine. There is
// at least one field, even for an empty line. The views point into the line's text and must not
// outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// "<seconds>.<nine digits>".
bool ReadChangeTime(std::string_view text, DeepFields& fields) {
  // The point and nine digits make ten characters. A shorter fraction is refused, since ".5" would
  // read as 5 nanoseconds and not as half a second.
  std::size_t dot = text.find('.');
  return dot != std::string_view::npos && text.size() - dot == 10 &&
         ReadNumber(text.substr(0, dot), fields.changeSeconds) &&
         ReadNumber(text.substr(dot + 1), fields.changeNanoseconds);
}

// The count is tested first because the indexes after it rely on it. The path, parts[0], is left
// to the caller. A failure part way leaves the fields before it overwritten.
bool ReadFields(const std::vector<std::string_view>& parts, DeepFields& fields) {
  return parts.size() == 9 && ReadChangeTime(parts[1], fields) && ReadNumber(parts[2], fields.mode, 8) &&
         ReadNumber(parts[3], fields.owner) && ReadNumber(parts[4], fields.group) && ReadNumber(parts[5], fields.inode) &&
         ReadNumber(parts[6], fields.links) && Unescape(parts[7], fields.linkTarget) &&
         Unescape(parts[8], fields.contents) && (fields.contents.empty() || DigestKindOf(fields.contents));
}

// What a digest's text holds after its name: the hexadecimal digits, or "!" and why none.
std::string_view ContentsRead(std::string_view contents) { return contents.substr(contents.find(':') + 1); }

// How the bytes of a file differ, where the snapshot recorded them; none where they agree.
std::optional<DeepChange> ContentsChange(std::string_view recorded, std::string_view now) {
  // Without a recorded digest there is nothing to compare with, even where one was taken now.
  if (recorded.empty()) return std::nullopt;
  DeepChange change{.kind = DeepChangeKind::kContents};
  // Failed reads are handled before the test for equality: two equal texts that both give a reason
  // prove nothing about the bytes. Where both reads failed, the current reason is the one
  // reported.
  if (ContentsRead(now).starts_with('!')) {
    change.contents = ContentsComparison::kNotReadNow;
    change.reason = ContentsRead(now).substr(1);
  } else if (ContentsRead(recorded).starts_with('!')) {
    change.contents = ContentsComparison::kNotReadThen;
    change.reason = ContentsRead(recorded).substr(1);
  } else if (recorded == now) {
    return std::nullopt;
  }
  return change;
}

DeepChange NumberChange(DeepChangeKind kind, std::uint64_t recorded, std::uint64_t now) {
  return {.kind = kind, .recorded = recorded, .now = now};
}

}  // namespace

std::string DeepRecordHead() {
  std::string text(kDeepFormatLine);
  return text.append("\r\n").append(kNote).append("\r\n");
}

void AppendDeepLine(std::string& text, std::string_view folderPath, std::string_view name, const DeepFields& fields) {
  // Program paths hold no tab and no line end: the name mapping writes control bytes as characters.
  text.append(folderPath).append(name).append("\t").append(std::to_string(fields.changeSeconds)).append(".");
  // Padded on the left to nine digits, as ReadChangeTime expects: 5 becomes "000000005". The min
  // keeps the unsigned subtraction from wrapping if the number is ever longer.
  std::string nanoseconds = std::to_string(fields.changeNanoseconds);
  text.append(9 - std::min<std::size_t>(9, nanoseconds.size()), '0').append(nanoseconds);
  text.append("\t").append(OctalText(fields.mode, 6));
  for (std::uint64_t number : {std::uint64_t{fields.owner}, std::uint64_t{fields.group}, fields.inode,
                               std::uint64_t{fields.links}})
    text.append("\t").append(std::to_string(number));
  text.append("\t").append(EscapedTarget(fields.linkTarget));
  text.append("\t").append(EscapedTarget(fields.contents)).append("\r\n");
}

std::string OctalText(std::uint32_t value, int digits) {
  // A 32-bit value has at most 11 octal digits, so the buffer has room to spare for the widths of
  // 3 and 6 used here.
  char text[24];
  std::snprintf(text, sizeof text, "%0*o", digits, value);
  return text;
}

std::string EscapedTarget(std::string_view target) {
  std::string text;
  for (char byte : target) {
    if (IsEscaped(static_cast<unsigned char>(byte))) text.append("\\").append(OctalText(static_cast<unsigned char>(byte), 3));
    else text.push_back(byte);
  }
  return text;
}

// The tests stand in the order of DeepChangeKind, which is the order callers are promised; a new
// kind needs its test at the matching place.
std::vector<DeepChange> DeepChanges(const DeepFields& recorded, const DeepFields& now) {
  std::vector<DeepChange> changes;
  if (std::optional<DeepChange> contents = ContentsChange(recorded.contents, now.contents))
    changes.push_back(std::move(*contents));
  if (recorded.mode != now.mode) changes.push_back(NumberChange(DeepChangeKind::kMode, recorded.mode, now.mode));
  if (recorded.owner != now.owner) changes.push_back(NumberChange(DeepChangeKind::kOwner, recorded.owner, now.owner));
  if (recorded.group != now.group) changes.push_back(NumberChange(DeepChangeKind::kGroup, recorded.group, now.group));
  if (recorded.linkTarget != now.linkTarget)
    changes.push_back(
        {.kind = DeepChangeKind::kLinkTarget, .recordedTarget = recorded.linkTarget, .nowTarget = now.linkTarget});
  if (recorded.inode != now.inode) changes.push_back(NumberChange(DeepChangeKind::kInode, recorded.inode, now.inode));
  if (recorded.links != now.links) changes.push_back(NumberChange(DeepChangeKind::kLinks, recorded.links, now.links));
  // Seconds and nanoseconds are one time, so they give a single item, which carries neither value.
  if (recorded.changeSeconds != now.changeSeconds || recorded.changeNanoseconds != now.changeNanoseconds)
    changes.push_back({.kind = DeepChangeKind::kChangeTime});
  return changes;
}

std::vector<DeepChange> FolderDeepChanges(const DeepFields& recorded, const DeepFields& now) {
  std::vector<DeepChange> changes = DeepChanges(recorded, now);
  std::erase_if(changes, [](const DeepChange& change) {
    return change.kind != DeepChangeKind::kMode && change.kind != DeepChangeKind::kOwner &&
           change.kind != DeepChangeKind::kGroup;
  });
  return changes;
}

DeepRecordReader::DeepRecordReader(std::unique_ptr<InputFile> file, const std::string& path)
    : lines_(std::move(file), path, "deep record"), path_(path) {
  // An empty file fails here as a wrong first line does. The files-only format is accepted too,
  // but leaves holdsFolders_ false, so that the caller knows not to ask for folders.
  bool read = lines_.Next(line_);
  holdsFolders_ = read && line_ == kDeepFormatLine;
  if (!holdsFolders_ && (!read || line_ != kFilesOnlyDeepFormatLine))
    throw IoError(path_, "no deep record: its first line does not read \"" + std::string(kDeepFormatLine) + "\"");
}

// The path is checked before the other fields, so a record out of step with the snapshot is
// reported as such. The result refers to fields_, which the next call overwrites; copy it to keep
// it longer.
const DeepFields& DeepRecordReader::Next(std::string_view path) {
  if (!NextEntry()) throw IoError(path_, "ends before the snapshot's file " + std::string(path));
  std::vector<std::string_view> parts = Fields(line_);
  if (parts[0] != path)
    Damaged("names " + std::string(parts[0]) + " where the snapshot lists " + std::string(path));
  if (!ReadFields(parts, fields_)) Damaged("no path, change time, mode, owner, group, inode, links, link target and contents");
  return fields_;
}

void DeepRecordReader::End() {
  if (NextEntry()) Damaged("a file that the snapshot does not list");
}

bool DeepRecordReader::NextEntry() {
  // Skips blank lines and those starting with '#', such as the note that DeepRecordHead writes.
  while (lines_.Next(line_))
    if (!line_.empty() && !line_.starts_with('#')) return true;
  return false;
}

void DeepRecordReader::Damaged(const std::string& reason) const {
  throw IoError(path_, "line " + std::to_string(lines_.LineNumber()) + ": " + reason);
}

}  // namespace driftmark
