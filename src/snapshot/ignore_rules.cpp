#include "snapshot/ignore_rules.h"

#include <algorithm>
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

// Whether ch is in the set "[...]" that begins at pos, with pos moved past its "]". The
// pattern was checked when it was made: the set is closed.
bool InSet(std::string_view pattern, std::size_t& pos, char32_t ch) {
  ++pos;  // past "["
  bool negated = pattern[pos] == '!' || pattern[pos] == '^';
  if (negated) ++pos;
  bool found = false;
  bool first = true;
  while (first || pattern[pos] != ']') {
    first = false;
    if (pattern[pos] == '\\') ++pos;
    char32_t low = NextChar(pattern, pos);
    char32_t high = low;
    if (pattern[pos] == '-' && pos + 1 < pattern.size() && pattern[pos + 1] != ']') {
      ++pos;
      if (pattern[pos] == '\\') ++pos;
      high = NextChar(pattern, pos);
    }
    found = found || (low <= ch && ch <= high);
  }
  ++pos;  // past "]"
  return found != negated;
}

// Whether the next piece of the pattern at pos (no "*") matches ch; pos moves past the piece.
bool MatchesOne(std::string_view pattern, std::size_t& pos, char32_t ch) {
  if (pattern[pos] == '?') {
    ++pos;
    return true;
  }
  if (pattern[pos] == '[') return InSet(pattern, pos, ch);
  if (pattern[pos] == '\\') ++pos;
  return NextChar(pattern, pos) == ch;
}

// Whether one name matches one part of a pattern: "*" takes back as few characters as it
// must, so that the match is linear in practice.
bool NameMatches(std::string_view pattern, std::string_view name) {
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
    if (patternPos < pattern.size() && MatchesOne(pattern, nextPattern, ch)) {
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

// The place after the "]" that closes the set "[...]" at pos, or npos where none does: read
// as InSet reads it, which so never reads past the part.
std::size_t SetEnd(std::string_view part, std::size_t pos) {
  ++pos;
  if (pos < part.size() && (part[pos] == '!' || part[pos] == '^')) ++pos;
  for (bool first = true; pos < part.size() && (first || part[pos] != ']'); first = false) {
    if (part[pos] == '\\') ++pos;
    if (pos >= part.size()) return std::string_view::npos;
    NextChar(part, pos);
  }
  return pos < part.size() ? pos + 1 : std::string_view::npos;
}

// Why a part of a pattern is none, or empty where it is one.
std::string ProblemOfPart(std::string_view part) {
  if (part.empty()) return "it has an empty name between two slashes";
  for (std::size_t pos = 0; pos < part.size();) {
    if (part[pos] == '\\') {
      if (pos + 1 == part.size()) return "it ends a name with a backslash, which takes no character";
      pos += 2;
    } else if (part[pos] == '[') {
      pos = SetEnd(part, pos);
      if (pos == std::string_view::npos) return "its \"[\" is never closed";
    } else {
      ++pos;
    }
  }
  return "";
}

void Refuse(std::string_view text, const std::string& why) {
  throw std::invalid_argument("\"" + std::string(text) + "\" is no pattern: " + why);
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
  auto control = [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; };
  if (std::any_of(text.begin(), text.end(), control)) Refuse(text, "it holds a control character");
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
    std::string_view part = body.substr(start, end - start);
    if (std::string problem = ProblemOfPart(part); !problem.empty()) Refuse(text, problem);
    parts_.emplace_back(part);
    anyDepth_ = anyDepth_ || part == "**";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

bool IgnorePattern::Matches(const std::vector<std::string_view>& names, bool isFolder) const {
  if (foldersOnly_ && !isFolder) return false;
  if (!anchored_) return !names.empty() && NameMatches(parts_.front(), names.back());
  if (!anyDepth_ && names.size() != parts_.size()) return false;  // the most a walk asks of it
  return MatchFrom(names, 0, 0);
}

// "**" stands for any number of names, at the end for one or more: "a/**" is what lies in a.
bool IgnorePattern::MatchFrom(const std::vector<std::string_view>& names, std::size_t name, std::size_t part) const {
  if (part == parts_.size()) return name == names.size();
  if (parts_[part] == "**") {
    if (part + 1 == parts_.size()) return name < names.size();
    for (std::size_t skip = name; skip <= names.size(); ++skip)
      if (MatchFrom(names, skip, part + 1)) return true;
    return false;
  }
  return name < names.size() && NameMatches(parts_[part], names[name]) && MatchFrom(names, name + 1, part + 1);
}

void IgnoreRules::Add(std::string_view pattern) { AddNew(IgnorePattern(pattern)); }

void IgnoreRules::AddAll(const IgnoreRules& other) {
  for (const IgnorePattern& pattern : other.patterns_) AddNew(pattern);
}

void IgnoreRules::AddNew(IgnorePattern pattern) {
  if (std::find(patterns_.begin(), patterns_.end(), pattern) == patterns_.end()) patterns_.push_back(std::move(pattern));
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

// Asks of each folder above the last one asked no longer than needed: a folder's entries
// come after it, and the folders below it after them.
bool IgnoredEntries::FolderLeftOut(std::string_view folder) {
  if (folder == lastFolder_) return lastFolderLeftOut_;
  std::size_t knownKept = 0;  // the folders before this place are not left out
  if (!lastFolderLeftOut_ && !lastFolder_.empty() && folder.size() > lastFolder_.size() &&
      folder.starts_with(lastFolder_) && folder[lastFolder_.size()] == '\\')
    knownKept = lastFolder_.size() + 1;
  bool leftOut = false;
  for (std::size_t end = folder.find('\\', knownKept);; end = folder.find('\\', end + 1)) {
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
