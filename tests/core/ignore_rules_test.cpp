// Ignore patterns against paths below a drive's root, as the snapshot writes them.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "snapshot/ignore_rules.h"

namespace driftmark {
namespace {

struct PatternCase {
  const char* pattern;
  const char* path;  // below the drive's root, backslashes between names
  bool isFolder;
  bool leftOut;
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.pattern << " against " << c.path; }

class IgnorePatternTable : public testing::TestWithParam<PatternCase> {};

TEST_P(IgnorePatternTable, LeavesOutWhatItNames) {
  const PatternCase& c = GetParam();
  IgnoreRules rules;
  rules.Add(c.pattern);
  EXPECT_EQ(rules.LeavesOut(c.path, c.isFolder), c.leftOut) << c.pattern << " against " << c.path;
}

// "\xEE\x80\x8A" is the name mapping's stand-in for a line feed in a name, "\xEE\x81\x9C"
// for a backslash: patterns match names as the report shows them.
INSTANTIATE_TEST_SUITE_P(
    Patterns, IgnorePatternTable,
    testing::Values(
        // A name at any depth.
        PatternCase{"*.tmp", "a.tmp", false, true}, PatternCase{"*.tmp", "x\\y\\a.tmp", false, true},
        PatternCase{"*.tmp", "x\\a.tmp.txt", false, false}, PatternCase{"cache", "home\\u\\cache", true, true},
        PatternCase{"cache", "home\\u\\cache", false, true}, PatternCase{"cache", "home\\cache2", true, false},
        // Folders only.
        PatternCase{"cache/", "home\\cache", true, true}, PatternCase{"cache/", "home\\cache", false, false},
        // Anchored at the drive's root, by a leading slash or one inside.
        PatternCase{"/tmp", "tmp", true, true}, PatternCase{"/tmp", "var\\tmp", true, false},
        PatternCase{"var/tmp", "var\\tmp", true, true}, PatternCase{"var/tmp", "x\\var\\tmp", true, false},
        PatternCase{"/var/*/cache/", "var\\lib\\cache", true, true},
        PatternCase{"/var/*/cache/", "var\\lib\\x\\cache", true, false},
        // Any number of folders.
        PatternCase{"**/logs", "logs", true, true}, PatternCase{"**/logs", "a\\b\\logs", true, true},
        PatternCase{"/home/**/*.log", "home\\u\\x\\y.log", false, true},
        PatternCase{"/home/**/*.log", "home\\y.log", false, true}, PatternCase{"/home/**", "home", true, false},
        PatternCase{"/home/**", "home\\u", true, true},
        // Runs of "**" match as one.
        PatternCase{"/a/**/**/b", "a\\b", false, true}, PatternCase{"/a/**/**/b", "a\\x\\y\\b", false, true},
        PatternCase{"/a/**/**", "a", true, false}, PatternCase{"/a/**/**", "a\\x", false, true},
        PatternCase{"**/**/x", "x", false, true}, PatternCase{"**/x/**/y", "x\\x\\y\\z", false, false},
        PatternCase{"**/x/**/y", "q\\x\\z\\y", false, true}, PatternCase{"/*/**/x", "x", false, false},
        // One character, sets, ranges and escapes.
        PatternCase{"?.txt", "\xC3\xA9.txt", false, true}, PatternCase{"?.txt", "ab.txt", false, false},
        PatternCase{"[a-c]*", "b1", false, true}, PatternCase{"[!a-c]*", "b1", false, false},
        PatternCase{"[]x]", "]", false, true}, PatternCase{"\\*", "*", false, true},
        PatternCase{"[z-a]b", "ab", false, false}, PatternCase{"[a\\-c]", "-", false, true},
        PatternCase{"[a\\-c]", "b", false, false}, PatternCase{"[!]a-c]", "d", false, true},
        PatternCase{"[c-ea-d]", "e", false, true}, PatternCase{"*[\xC3\xA0-\xC3\xBF]", "caf\xC3\xA9", false, true},
        PatternCase{"\\*", "a", false, false}, PatternCase{"a\\ ", "a ", false, true},
        // Hostile names, as the report shows them.
        PatternCase{"new*", "new\xEE\x80\x8Aline", false, true},
        PatternCase{"new?line", "new\xEE\x80\x8Aline", false, true},
        PatternCase{"back\xEE\x81\x9Cslash", "back\xEE\x81\x9Cslash", true, true},
        PatternCase{"?", "\xFF", false, true},
        // A pattern that matches nothing here.
        PatternCase{"/no/such/folder/", "no\\such", true, false},
        PatternCase{"*.tmp", "", true, false}));

TEST(IgnorePattern, RefusesWhatIsNoPatternAndSaysWhy) {
  for (const char* text : {"", "!keep.txt", "[abc", "a\\", "/", "a//b", "line\nbreak", "[\\]"}) {
    EXPECT_THROW(IgnorePattern{text}, std::invalid_argument) << text;
  }
  try {
    IgnorePattern pattern("!keep.txt");
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("\"!keep.txt\" is no pattern"), std::string::npos) << error.what();
  }
}

// What would leave out every folder of the drive is refused as "/" is, naming the rule; what
// leaves out less stays.
TEST(IgnorePattern, RefusesARuleThatLeavesOutEveryFolder) {
  struct Case {
    const char* pattern;
    const char* why;
  };
  for (const Case& c : {Case{"/", "it would leave out the whole drive"}, Case{"*", "it would leave out the whole drive"},
                        Case{"**", "it would leave out the whole drive"}, Case{"/**", "it would leave out the whole drive"},
                        Case{"/*", "it would leave out the whole drive"}, Case{"**/*", "it would leave out the whole drive"},
                        Case{"**/**", "it would leave out the whole drive"}, Case{"*?", "it would leave out the whole drive"},
                        Case{"?**", "it would leave out the whole drive"}, Case{"**/", "it would leave out every folder of the drive"},
                        Case{"*/", "it would leave out every folder of the drive"},
                        Case{"/**/", "it would leave out every folder of the drive"},
                        Case{"**/**/**/", "it would leave out every folder of the drive"}}) {
    try {
      IgnorePattern pattern(c.pattern);
      ADD_FAILURE() << c.pattern << " was taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), "\"" + std::string(c.pattern) + "\" is no pattern: " + c.why);
    }
  }
  for (const char* kept : {"?", "??*", "*.*", "*/**", "**/*/**", "/a/**", "**/x", "[!a]*", "\\*"})
    EXPECT_NO_THROW(IgnorePattern{kept}) << kept;
}

TEST(IgnoreRules, ReadsARulesFileLineByLineAndNamesTheBadLine) {
  IgnoreRules rules;
  rules.AddText("# caches\n\n*.tmp   \r\n\\#notes\n/var/tmp/\n*.tmp\n");
  std::vector<std::string> texts;
  for (const IgnorePattern& pattern : rules.Patterns()) texts.push_back(pattern.Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"*.tmp", "#notes", "/var/tmp/"}));

  IgnoreRules bad;
  try {
    bad.AddText("*.tmp\n[oops\n");
    FAIL() << "an unclosed set was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()).rfind("line 2: ", 0), 0u) << error.what();
  }
}

// A control character is shown by its byte, so that the message goes on past a NUL.
TEST(IgnoreRules, NamesTheLineAndTheByteOfAControlCharacter) {
  IgnoreRules rules;
  try {
    rules.AddText(std::string("ok\nab\0cd\n", 9));
    FAIL() << "a NUL was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), "line 2: \"ab\\x00cd\" is no pattern: it holds a control character (byte "
                                         "0x00), which no name shows as it is");
  }
}

// Each pattern is kept once however many there are: a look among those kept for each line would
// take a file of many rules quadratic time.
TEST(IgnoreRules, AFileOfManyRulesIsReadWhole) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "/folder " + std::to_string(i) + "/\n";
  IgnoreRules rules;
  rules.AddText(text + text);
  EXPECT_EQ(rules.Patterns().size(), 200000u);
  EXPECT_TRUE(rules.LeavesOut("folder 199999", true));
}

TEST(IgnoreRules, AnAnchoredPatternOfAPathNamesItAlone) {
  IgnoreRules rules;
  rules.Add(AnchoredPattern("home\\u [1]\\driftmark*") + "/");
  EXPECT_TRUE(rules.LeavesOut("home\\u [1]\\driftmark*", true));
  EXPECT_FALSE(rules.LeavesOut("home\\u 1\\driftmark-old", true));
  EXPECT_FALSE(rules.LeavesOut("home\\u [1]\\driftmark*", false));
  EXPECT_EQ(AnchoredPattern(""), "");
}

// A snapshot's entries are left out with the folders above them, in any order.
TEST(IgnoredEntries, LeavesOutWhatLiesBelowAFolderLeftOut) {
  IgnoreRules rules;
  rules.Add("/var/cache/");
  rules.Add("*.swp");
  IgnoredEntries entries(rules, "C:\\");
  EXPECT_FALSE(entries.LeavesOut("C:\\var\\"));
  EXPECT_TRUE(entries.LeavesOut("C:\\var\\cache\\"));
  EXPECT_TRUE(entries.LeavesOut("C:\\var\\cache\\apt\\"));
  EXPECT_TRUE(entries.LeavesOut("C:\\var\\cache\\apt\\pkg.deb"));
  EXPECT_FALSE(entries.LeavesOut("C:\\var\\log\\syslog"));
  EXPECT_TRUE(entries.LeavesOut("C:\\var\\log\\.syslog.swp"));
  EXPECT_TRUE(entries.LeavesOut("C:\\var\\cache\\x.txt"));
  EXPECT_FALSE(entries.LeavesOut("C:\\"));
  EXPECT_FALSE(entries.LeavesOut("C:\\var\\cache2\\a"));
}

// The folders shared with the entry asked before are known, and only those.
TEST(IgnoredEntries, AsksOfEachFolderBesideTheLastOneAsked) {
  IgnoreRules rules;
  rules.Add("/a/");
  rules.Add("/b/c/");
  IgnoredEntries entries(rules, "C:\\");
  EXPECT_FALSE(entries.LeavesOut("C:\\ab\\f"));
  EXPECT_TRUE(entries.LeavesOut("C:\\a\\d\\f"));
  EXPECT_FALSE(entries.LeavesOut("C:\\b\\cd\\e\\f"));
  EXPECT_TRUE(entries.LeavesOut("C:\\b\\c\\e\\f"));
  EXPECT_FALSE(entries.LeavesOut("C:\\b\\f"));
  EXPECT_TRUE(entries.LeavesOut("C:\\b\\c\\f"));
}

std::vector<std::string_view> Chain(std::size_t depth, std::string_view last) {
  std::vector<std::string_view> names(depth, "a");
  names.back() = last;
  return names;
}

// However many "**" a pattern holds, and however deep the path, a match tries each part
// against each name at most once (a matcher that takes choices back tries them again and
// again: 28 s for the first case).
TEST(IgnorePattern, MatchesInStepsBoundedByItsPartsTimesTheNames) {
  std::string manyAnyDepths;
  for (int i = 0; i < 30000; ++i) manyAnyDepths += "**/*/";
  struct Case {
    std::string pattern;
    std::size_t depth;
    bool leftOut;
  };
  for (const Case& c : {Case{"**/**/**/**/**/**/**/**/x", 40, false}, Case{"**/**/**/**/**/**/**/**/x", 40, true},
                        Case{"**/a/**/a/**/a/**/a/**/x", 2000, false}, Case{"**/a/**/a/**/a/**/a/**/x", 2000, true},
                        Case{manyAnyDepths + "x", 2000, false}, Case{"/a/**/a/**/", 2000, true}}) {
    IgnorePattern pattern(c.pattern);
    std::vector<std::string_view> names = Chain(c.depth, c.leftOut ? "x" : "y");
    std::size_t steps = 0;
    EXPECT_EQ(pattern.Matches(names, true, &steps), c.leftOut) << c.pattern.substr(0, 40) << " at " << c.depth;
    EXPECT_LE(steps, names.size() * pattern.Parts()) << c.pattern.substr(0, 40) << " at " << c.depth;
  }
}

}  // namespace
}  // namespace driftmark
