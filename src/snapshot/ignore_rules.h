#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace driftmark {

// A set "[...]" of a pattern's name, read once where the pattern is made: where it begins and
// ends in the name's text, and its ranges of characters sorted and merged, so that a look
// into it costs the same however long it is written.
struct CharacterSet {
  std::size_t begin = 0;
  std::size_t end = 0;  // past its "]"
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // lowest and highest of each
};

// One name of a pattern, between its slashes, with its sets in order.
struct PatternPart {
  std::string text;
  std::vector<CharacterSet> sets;
};

// One pattern of the ignore rules (docs/ignore-rules.md), in the style of gitignore: "/" parts
// the names of a path from the drive's root; a pattern with a "/" before its end is anchored
// there, one without matches a name at any depth; a trailing "/" matches folders only; "*"
// matches any run of characters in a name, "?" one character, "[a-z]" (or "[!a-z]") one of a
// set, "**" any number of folders; a backslash takes the next character as it is.
class IgnorePattern {
 public:
  // Throws std::invalid_argument saying why a pattern is none: empty, a "!" (which cannot
  // bring back what a rule left out, as its folder is never walked), an unclosed "[", a
  // backslash at its end, a control character, or one that leaves out every folder of the
  // drive ("/", "*", "**", "*/", ...).
  explicit IgnorePattern(std::string_view text);

  // Whether the entry left out: names are its path's names from the drive's root, as the
  // snapshot and the report show them. Tries each part of the pattern against each name at
  // most once, however many "**" it holds; steps, where given, is counted up by the tries.
  bool Matches(const std::vector<std::string_view>& names, bool isFolder, std::size_t* steps = nullptr) const;
  const std::string& Text() const { return text_; }
  // The parts that a match tries against each name, at most.
  std::size_t Parts() const { return parts_.size(); }

  bool operator==(const IgnorePattern& other) const { return text_ == other.text_; }

 private:
  bool MatchesPath(const std::vector<std::string_view>& names, std::size_t& steps) const;
  bool LeavesOutEveryFolder() const;

  std::string text_;  // as written
  // Split at "/"; "**" stands for any number of names, a run of them for one, and one at the
  // end, which matches one or more, is kept as "*" and "**".
  std::vector<PatternPart> parts_;
  std::size_t nameParts_ = 0;  // those that are not "**": the fewest names that can match
  bool anchored_ = false;
  bool anyDepth_ = false;  // a part is "**"
  bool foldersOnly_ = false;
};

// The rules in force for a walk: each pattern once, in the order given.
class IgnoreRules {
 public:
  // Adds a pattern that is not yet among them; throws std::invalid_argument as IgnorePattern.
  void Add(std::string_view pattern);
  // Adds every pattern of another set that is not yet among these.
  void AddAll(const IgnoreRules& other);
  // Adds the patterns of a rules file's text: one per line, empty lines and lines that begin
  // with "#" passed over ("\#" begins a pattern with it), blanks at a line's end dropped
  // unless a backslash keeps them.
  // Throws std::invalid_argument naming the line of a pattern that is none.
  void AddText(std::string_view text);

  bool Empty() const { return patterns_.empty(); }
  const std::vector<IgnorePattern>& Patterns() const { return patterns_; }

  // Whether a rule leaves the entry itself out, not asking of the folders above it: a walk
  // never enters a folder left out. relativePath is the path below the drive's root with
  // backslashes between its names, as the snapshot writes it after "C:\".
  bool LeavesOut(std::string_view relativePath, bool isFolder) const;

  // Whether the pattern is among them.
  bool Holds(const IgnorePattern& pattern) const { return texts_.contains(pattern.Text()); }

  bool operator==(const IgnoreRules& other) const { return patterns_ == other.patterns_; }

 private:
  void AddNew(IgnorePattern pattern);  // unless it is among them already

  std::vector<IgnorePattern> patterns_;
  std::unordered_set<std::string> texts_;  // of patterns_: a file of many rules is read in linear time
};

// For tests' messages: the patterns, one per line.
inline void PrintTo(const IgnoreRules& rules, std::ostream* out) {
  for (const IgnorePattern& pattern : rules.Patterns()) *out << "\n  " << pattern.Text();
}

// A path below the drive's root ("a\b", or empty for the root) as the start of an anchored
// pattern that names it alone ("/a/b", or empty): every character that a pattern reads as more
// is taken as it is.
std::string AnchoredPattern(std::string_view relativePath);

// Asks of a snapshot's entries, given by their full paths ("C:\a\b.txt", a folder's ending
// with a backslash) in any order, whether a rule leaves out the entry or a folder above it.
// The answer for the last folder asked is kept, as the entries of one folder come together.
class IgnoredEntries {
 public:
  IgnoredEntries(const IgnoreRules& rules, std::string drivePath) : rules_(rules), drivePath_(std::move(drivePath)) {}

  bool LeavesOut(std::string_view path);

 private:
  bool FolderLeftOut(std::string_view folderPath);

  const IgnoreRules& rules_;
  std::string drivePath_;
  std::string lastFolder_;
  bool lastFolderLeftOut_ = false;
};

}  // namespace driftmark
