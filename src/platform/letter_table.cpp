#include "platform/letter_table.h"

#include <libmount/libmount.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/program_path.h"

namespace driftmark {
namespace {

constexpr std::string_view kHeader =
    "# Driftmark's drive letters: the letter each file system was given, kept while it is away.\r\n"
    "# One line each: letter, how the file system is known, when it was last seen (seconds since\r\n"
    "# 1970, UTC). Written by the program; described in docs/drive-letters.md of its source.\r\n";

// Blanks, tabs, line feeds and backslashes in a word are written as \040, \011, \012 and
// \134, as the kernel's mount table writes them; libmount does both directions.
std::string Escaped(const std::string& word) {
  std::unique_ptr<char, void (*)(void*)> text(mnt_mangle(word.c_str()), std::free);
  return text ? text.get() : word;
}

std::string Unescaped(std::string_view word) {
  std::string escaped(word);
  std::unique_ptr<char, void (*)(void*)> text(mnt_unmangle(escaped.c_str()), std::free);
  return text ? text.get() : escaped;
}

bool IsIdentity(const std::vector<std::string>& words) {
  return (words.size() == 3 && words[0] == "uuid") || (words.size() == 4 && words[0] == "source");
}

LetterRecord ReadRecord(std::string_view line) {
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
  for (std::size_t i = 1; i + 1 < words.size(); ++i) record.identity.push_back(Unescaped(words[i]));
  if (!IsIdentity(record.identity)) throw LetterTableDamage("the file system is not named by a UUID or a source");
  return record;
}

}  // namespace

std::vector<LetterRecord> ReadLetterTable(std::string_view text) {
  std::vector<LetterRecord> records;
  std::set<char> letters;
  std::set<std::vector<std::string>> identities;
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
      if (!identities.insert(record.identity).second) throw LetterTableDamage("its file system was named before");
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
    for (const std::string& word : record.identity) text.append(" ").append(Escaped(word));
    text.append(" ").append(std::to_string(record.lastSeen)).append("\r\n");
  }
  return text;
}

}  // namespace driftmark
