#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace driftmark {

enum class EntryKind { kNone, kFile, kFolder };

// "File: " + path is a file entry (its details line follows), "Directory: " + path a
// folder entry; any other line is no entry. path receives the rest of the line.
EntryKind ClassifyLine(std::string_view line, std::string_view& path);

// The stored values of a details line as the report quotes them: each token keeps the blank
// that followed it in the line, the last-write time (the last token) has none. A token that
// the line lacks is empty.
struct StoredDetails {
  std::string size;
  std::string attributes;
  std::string creationDate;
  std::string creationTime;
  std::string lastWriteDate;
  std::string lastWriteTime;
};
StoredDetails StoredTokens(std::string_view details);

// A snapshot's first lines are short: a count of bytes, nothing, a drive root. A first line
// that reaches this length marks a file that is no snapshot.
inline constexpr std::size_t kMaxHeaderLine = 4096;

// The first count lines of a text file; lines missing at the end read as empty, and each is
// cut at maxLineLength so that no file can exhaust memory. Reads no more than count lines of
// maxLineLength bytes and their ends take, however large the file: lines past that read as
// empty too.
std::vector<std::string> ReadFirstLines(std::unique_ptr<InputFile> file, int count,
                                        std::size_t maxLineLength = kMaxHeaderLine);

// Whether line 3 of a snapshot says it is of this drive ("Directory: " + the root, exactly).
bool RecordsDrive(std::string_view thirdLine, std::string_view drivePath);

// The drive root that line 3 names: its last three characters.
inline std::string DriveRootOf(std::string_view thirdLine) {
  return std::string(thirdLine.substr(thirdLine.size() < 3 ? 0 : thirdLine.size() - 3));
}

}  // namespace driftmark
