#include "platform/letter_table.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <set>

#include "platform/mount_words.h"
#include "platform/program_path.h"

namespace driftmark {
namespace {

constexpr std::string_view kHeader =
    "# Driftmark's drive letters: the letter each file system was given, kept while it is away.\r\n"
    "# One line each: letter, how the file system is known, when it was last seen (seconds since\r\n"
    "# 1970, UTC). Written by the program; described in docs/drive-letters.md of its source.\r\n";

// How many of a record's words name its file system: after a UUID and its folder, two more
// may tell where it was last seen. Null for words that name none.
std::optional<std::size_t> IdentityWords(const std::vector<std::string>& words) {
  if (!words.empty() && words[0] == "uuid" && (words.size() == 3 || words.size() == 5)) return 3;
  if (!words.empty() && words[0] == "source" && words.size() == 4) return 4;
  return std::nullopt;
}

LetterRecord ReadRecord(std::string_view line) {
  // The program writes none, and a mount word would be cut at it.
  if (line.find('\0') != std::string_view::npos) throw LetterTableDamage("it holds a NUL byte");
  std::vector<std::string_view> words;
  SplitPieces(line, ' ', words);
  LetterRecord record;
  if (words.size() < 2 || words.front().size() != 2 || words.front()[1] != ':' || words.front()[0] < 'D' ||
      words.front()[0] > 'Z')
    throw LetterTableDamage("no letter from D: to Z: starts it");
  record.letter = words.front()[0];
  std::string_view seen = words.back();
  auto [end, error] = std::from_chars(seen.data(), seen.data() + seen.size(), record.lastSeen);
  if (error != std::errc() || end != seen.data() + seen.size()) throw LetterTableDamage("no time ends it");
  std::vector<std::string> named;
  for (std::size_t i = 1; i + 1 < words.size(); ++i) named.push_back(MountWordUnescaped(words[i]));
  std::optional<std::size_t> identityWords = IdentityWords(named);
  if (!identityWords) throw LetterTableDamage("the file system is not named by a UUID or a source");
  record.place.assign(named.begin() + static_cast<std::ptrdiff_t>(*identityWords), named.end());
  named.resize(*identityWords);
  record.identity = std::move(named);
  return record;
}

}  // namespace

std::vector<LetterRecord> ReadLetterTable(std::string_view text) {
  std::vector<LetterRecord> records;
  std::set<char> letters;
  // A file system is named by its identity and the place it was seen: a block copy of a disk
  // has a record of its own under the same UUID.
  std::set<std::pair<std::vector<std::string>, std::vector<std::string>>> fileSystems;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    try {
      LetterRecord record = ReadRecord(line);
      if (!letters.insert(record.letter).second) throw LetterTableDamage("its letter was given before");
      if (!fileSystems.emplace(record.identity, record.place).second)
        throw LetterTableDamage("its file system was named before");
      records.push_back(std::move(record));
    } catch (const LetterTableDamage& damage) {
      throw LetterTableDamage("line " + std::to_string(number) + ": " + damage.what());
    }
  }
  return records;
}

std::string LetterTableText(const std::vector<LetterRecord>& records) {
  std::string text(kHeader);
  for (const LetterRecord& record : records) {
    text += std::string(1, record.letter) + ":";
    for (const std::string& word : record.identity) text.append(" ").append(MountWordEscaped(word));
    for (const std::string& word : record.place) text.append(" ").append(MountWordEscaped(word));
    text.append(" ").append(std::to_string(record.lastSeen)).append("\r\n");
  }
  return text;
}

}  // namespace driftmark
