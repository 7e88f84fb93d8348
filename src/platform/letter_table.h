#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace driftmark {

// A drive letter that a file system was given, and when it was last seen mounted.
struct LetterRecord {
  char letter = 0;  // D to Z
  // How the file system is known: {"uuid", UUID, folder} where the system tells its UUID, else
  // {"source", mount source, type, folder}; the folder of it shown at the mount point tells
  // subvolumes of one file system apart.
  std::vector<std::string> identity;
  // Where a file system known by its UUID was last seen, {mount source, mount point}: what
  // tells a disk from its block copy, which carries the same UUID. Empty for a source
  // identity, and in records written before it was kept.
  std::vector<std::string> place;
  std::int64_t lastSeen = 0;  // seconds since 1970, UTC

  bool operator==(const LetterRecord&) const = default;
};

// A letter table that cannot be read: the reason names the line.
class LetterTableDamage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The records of the letter table's text (docs/drive-letters.md), in the order written.
// Throws LetterTableDamage for a line that is no record, a letter given twice or a file
// system named twice (one UUID may be named again at another place).
std::vector<LetterRecord> ReadLetterTable(std::string_view text);

// The table's text: a few lines that say what it is, then one line per record.
std::string LetterTableText(const std::vector<LetterRecord>& records);

}  // namespace driftmark
