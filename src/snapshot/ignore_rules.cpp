#include "snapshot/ignore_rules.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace driftmark {
namespace {

// One character of UTF-8 text at pos, as its code point, with pos moved past it; a byte that
// begins no whole character is one by itself, so that any name can be matched.
char32_t NextChar(std::string_view text, std::size_t& pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  char32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length && length != 0; ++i) {
    if (pos + i >= text.size() || (static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) {
      length = 0;
      break;
    }
    code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  if (length == 0) {
    ++pos;
    return 0xDC00 + lead;  // where no character is: never equal to one that is
  }
  pos += length;
  return length == 1 ? lead : code;
}

// Whether ch is in the set that begins at pos, with pos moved past its "]".
bool InSet(const std::vector<CharacterSet>& sets, std::size_t& pos, char32_t ch) {
  const CharacterSet& set = *std::lower_bound(sets.begin(), sets.end(), pos,
                                              [](const CharacterSet& each, std::size_t at) { return each.begin < at; });
  pos = set.end;
  auto above = std::upper_bound(set.ranges.begin(), set.ranges.end(), ch,
                                [](char32_t c, const std::pair<char32_t, char32_t>& range) { return c < range.first; });
  bool found = above != set.ranges.begin() && ch <= std::prev(above)->second;
  return found != set.negated;
}

// Whether the next piece of the pattern at pos (no "*") matches ch; pos moves past the piece.
bool MatchesOne(const PatternPart& part, std::size_t& pos, char32_t ch) {
  std::string_view pattern = part.text;
  if (pattern[pos] == '?') {
    ++pos;
    return true;
  }
  if (pattern[pos] == '[') return InSet(part.sets, pos, ch);
  if (pattern[pos] == '\\') ++pos;
  return NextChar(pattern, pos) == ch;
}

// Whether one name matches one part of a pattern: "*" takes back as few characters as it
// must, so that the match is linear in practice.
bool NameMatches(const PatternPart& part, std::string_view name) {
  std::string_view pattern = part.text;
  std::size_t patternPos = 0, namePos = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (namePos < name.size()) {
    if (patternPos < pattern.size() && pattern[patternPos] == '*') {
      starPattern = ++patternPos;
      starName = namePos;
      continue;
    }
    std::size_t nextName = namePos;
    char32_t ch = NextChar(name, nextName);
    std::size_t nextPattern = patternPos;
    if (patternPos < pattern.size() && MatchesOne(part, nextPattern, ch)) {
      patternPos = nextPattern;
      namePos = nextName;
      continue;
    }
    if (starPattern == std::string_view::npos) return false;
    patternPos = starPattern;
    NextChar(name, starName);
    namePos = starName;
  }
  while (patternPos < pattern.size() && pattern[patternPos] == '*') ++patternPos;
  return patternPos == pattern.size();
}

// The set "[...]" that begins at pos, read as a match reads it: a "-" between two
// characters gives the range from one to the other, a backslash takes the next character as
// it is, and a "]" first in the set (after a "!" or "^" that negates it) is one of its
// characters. None where no "]" closes it.
std::optional<CharacterSet> ReadSet(std::string_view part, std::size_t pos) {
  CharacterSet set;
  set.begin = pos++;
  set.negated = pos < part.size() && (part[pos] == '!' || part[pos] == '^');
  if (set.negated) ++pos;
  for (bool first = true; pos < part.size() && (first || part[pos] != ']'); first = false) {
    if (part[pos] == '\\' && ++pos == part.size()) return std::nullopt;
    char32_t low = NextChar(part, pos);
    char32_t high = low;
    if (pos + 1 < part.size() && part[pos] == '-' && part[pos + 1] != ']') {
      ++pos;
      if (part[pos] == '\\' && ++pos == part.size()) return std::nullopt;
      high = NextChar(part, pos);
    }
    if (low <= high) set.ranges.emplace_back(low, high);
  }
  if (pos >= part.size()) return std::nullopt;
  set.end = pos + 1;
  std::sort(set.ranges.begin(), set.ranges.end());
  std::vector<std::pair<char32_t, char32_t>> merged;
  for (const auto& range : set.ranges) {
    if (!merged.empty() && range.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, range.second);
    else
      merged.push_back(range);
  }
  set.ranges = std::move(merged);
  return set;
}

// Reads a part of a pattern, its sets into part.sets: why it is none, or empty where it is one.
std::string ReadPart(PatternPart& part) {
  std::string_view text = part.text;
  if (text.empty()) return "it has an empty name between two slashes";
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\\') {
      if (pos + 1 == text.size()) return "it ends a name with a backslash, which takes no character";
      pos += 2;
    } else if (text[pos] == '[') {
      std::optional<CharacterSet> set = ReadSet(text, pos);
      if (!set) return "its \"[\" is never closed";
      pos = set->end;
      part.sets.push_back(std::move(*set));
    } else {
      ++pos;
    }
  }
  return "";
}

bool IsControl(char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }

// Two hexadecimal digits of a byte.
std::string Hex(char ch) {
  constexpr const char* kDigits = "0123456789abcdef";
  auto byte = static_cast<unsigned char>(ch);
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// A pattern as a message quotes it: a control character by its byte, so that a NUL does not
// end the message there.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char ch : text) quoted += IsControl(ch) ? "\\x" + Hex(ch) : std::string(1, ch);
  return quoted + "\"";
}

void Refuse(std::string_view text, const std::string& why) {
  throw std::invalid_argument(Quoted(text) + " is no pattern: " + why);
}

// Whether a part of a pattern matches every name: "*" with at most one "?" beside it (a name
// holds a character at least).
bool MatchesEveryName(std::string_view part) {
  return part.find_first_not_of("*?") == std::string_view::npos && part.find('*') != std::string_view::npos &&
         std::count(part.begin(), part.end(), '?') <= 1;
}

// The names of a path below the drive's root, into a list kept for each thread: the rules are
// asked of every entry a walk lists, and a list made each time would cost more than the match.
const std::vector<std::string_view>& NamesOf(std::string_view relativePath) {
  thread_local std::vector<std::string_view> names;
  names.clear();
  for (std::size_t start = 0;;) {
    std::size_t end = relativePath.find('\\', start);
    names.push_back(relativePath.substr(start, end - start));
    if (end == std::string_view::npos) return names;
    start = end + 1;
  }
}

}  // namespace

IgnorePattern::IgnorePattern(std::string_view text) : text_(text) {
  if (text.empty()) Refuse(text, "it is empty");
  if (auto control = std::find_if(text.begin(), text.end(), IsControl); control != text.end())
    Refuse(text, "it holds a control character (byte 0x" + Hex(*control) + "), which no name shows as it is");
  if (text.front() == '!')
    Refuse(text, "a \"!\" cannot bring back what a rule leaves out (write \"\\!\" for a name that begins with it)");
  std::string_view body = text;
  foldersOnly_ = body.ends_with('/') && !body.ends_with("\\/");
  if (foldersOnly_) body.remove_suffix(1);
  anchored_ = body.find('/') != std::string_view::npos;
  if (body.starts_with('/')) body.remove_prefix(1);
  if (body.empty()) Refuse(text, "it would leave out the whole drive");
  for (std::size_t start = 0;;) {
    std::size_t end = body.find('/', start);
    PatternPart part{std::string(body.substr(start, end - start)), {}};
    if (std::string problem = ReadPart(part); !problem.empty()) Refuse(text, problem);
    bool anyNames = part.text == "**";
    if (!anyNames || parts_.empty() || parts_.back().text != "**") parts_.push_back(std::move(part));
    anyDepth_ = anyDepth_ || anyNames;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (anchored_ && parts_.back().text == "**") parts_.insert(parts_.end() - 1, PatternPart{"*", {}});
  nameParts_ = static_cast<std::size_t>(
      std::count_if(parts_.begin(), parts_.end(), [](const PatternPart& part) { return part.text != "**"; }));
  if (LeavesOutEveryFolder())
    Refuse(text, foldersOnly_ ? "it would leave out every folder of the drive" : "it would leave out the whole drive");
}

// Every name of the drive's root matches, so that nothing below it is walked: a pattern of
// one name that matches every name, with "**" (which then match none) around it.
bool IgnorePattern::LeavesOutEveryFolder() const {
  if (!anchored_) return MatchesEveryName(parts_.front().text);
  auto name = std::find_if(parts_.begin(), parts_.end(), [](const PatternPart& part) { return part.text != "**"; });
  return nameParts_ == 1 && MatchesEveryName(name->text);
}

bool IgnorePattern::Matches(const std::vector<std::string_view>& names, bool isFolder, std::size_t* steps) const {
  if (foldersOnly_ && !isFolder) return false;
  std::size_t tries = 0;
  bool matches = false;
  if (!anchored_) {
    tries = 1;
    matches = !names.empty() && NameMatches(parts_.front(), names.back());
  } else if (!anyDepth_) {
    // The most a walk asks of it: one part for each name.
    if (names.size() == parts_.size()) {
      std::size_t name = 0;
      while (name < names.size() && (++tries, NameMatches(parts_[name], names[name]))) ++name;
      matches = name == names.size();
    }
  } else if (names.size() >= nameParts_) {
    matches = MatchesPath(names, tries);
  }
  if (steps) *steps += tries;
  return matches;
}

// The places in the pattern that the names so far can have led to, name by name, as a
// machine of states: "**" stays where it is or lets the next part go on, so that no
// choice is ever taken back. The places are kept in order, each once.
bool IgnorePattern::MatchesPath(const std::vector<std::string_view>& names, std::size_t& steps) const {
  thread_local std::vector<std::size_t> places, next;
  auto reach = [this](std::vector<std::size_t>& into, std::size_t place) {
    for (; into.empty() || into.back() < place; ++place) {
      into.push_back(place);
      if (place == parts_.size() || parts_[place].text != "**") break;
    }
  };
  places.clear();
  reach(places, 0);
  for (std::string_view name : names) {
    next.clear();
    for (std::size_t place : places) {
      if (place == parts_.size()) continue;
      ++steps;
      if (parts_[place].text == "**") reach(next, place);
      else if (NameMatches(parts_[place], name)) reach(next, place + 1);
    }
    places.swap(next);
    if (places.empty()) return false;
  }
  return places.back() == parts_.size();
}

void IgnoreRules::Add(std::string_view pattern) { AddNew(IgnorePattern(pattern)); }

void IgnoreRules::AddAll(const IgnoreRules& other) {
  for (const IgnorePattern& pattern : other.patterns_) AddNew(pattern);
}

void IgnoreRules::AddNew(IgnorePattern pattern) {
  if (texts_.insert(pattern.Text()).second) patterns_.push_back(std::move(pattern));
}

void IgnoreRules::AddText(std::string_view text) {
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.ends_with('\r')) line.remove_suffix(1);
    while (line.ends_with(' ') && !line.ends_with("\\ ")) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("\\#")) line.remove_prefix(1);  // a name that begins with "#"
    try {
      Add(line);
    } catch (const std::invalid_argument& error) {
      throw std::invalid_argument("line " + std::to_string(lineNumber) + ": " + error.what());
    }
  }
}

bool IgnoreRules::LeavesOut(std::string_view relativePath, bool isFolder) const {
  if (patterns_.empty() || relativePath.empty()) return false;
  const std::vector<std::string_view>& names = NamesOf(relativePath);
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const IgnorePattern& pattern) { return pattern.Matches(names, isFolder); });
}

std::string AnchoredPattern(std::string_view relativePath) {
  if (relativePath.empty()) return "";
  std::string pattern = "/";
  for (char ch : relativePath) {
    if (ch == '\\') {
      pattern += '/';
      continue;
    }
    if (ch == '*' || ch == '?' || ch == '[') pattern += '\\';
    pattern += ch;
  }
  return pattern;
}

bool IgnoredEntries::LeavesOut(std::string_view path) {
  if (rules_.Empty() || !path.starts_with(drivePath_)) return false;
  std::string_view relative = path.substr(drivePath_.size());
  bool isFolder = relative.ends_with('\\');
  if (isFolder) relative.remove_suffix(1);
  if (relative.empty()) return false;
  std::size_t lastSeparator = relative.rfind('\\');
  if (lastSeparator != std::string_view::npos && FolderLeftOut(relative.substr(0, lastSeparator))) return true;
  return rules_.LeavesOut(relative, isFolder);
}

// Asks of each folder above the last one asked no longer than needed: the folders that it
// shares with the last one asked are not left out where that one was not.
bool IgnoredEntries::FolderLeftOut(std::string_view folder) {
  if (folder == lastFolder_) return lastFolderLeftOut_;
  std::size_t knownKept = 0;  // the folders before this place are not left out
  if (!lastFolderLeftOut_) {
    std::size_t shared = std::mismatch(folder.begin(), folder.end(), lastFolder_.begin(), lastFolder_.end()).first -
                         folder.begin();
    auto endsFolder = [](std::string_view path, std::size_t at) { return at == path.size() || path[at] == '\\'; };
    if (!endsFolder(folder, shared) || !endsFolder(lastFolder_, shared))
      shared = shared == 0 ? std::string_view::npos : folder.rfind('\\', shared - 1);
    knownKept = shared == std::string_view::npos ? 0 : shared + 1;
  }
  bool leftOut = false;
  for (std::size_t end = folder.find('\\', knownKept); knownKept <= folder.size(); end = folder.find('\\', end + 1)) {
    if (rules_.LeavesOut(folder.substr(0, end), true)) {
      leftOut = true;
      break;
    }
    if (end == std::string_view::npos) break;
  }
  lastFolder_ = folder;
  lastFolderLeftOut_ = leftOut;
  return leftOut;
}

}  // namespace driftmark
