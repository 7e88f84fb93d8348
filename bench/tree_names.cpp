/*
 * Builds file and folder names from fixed word, extension and separator tables, and derives from a
 * name its case-folded form and its case twin. Both kinds start from one shared base name, to
 * which each maker adds its own ending. All chance comes from the caller's Random, so adding,
 * dropping or reordering a draw changes every name that follows for a given seed. Names can repeat
 * here; a caller that needs them distinct compares them by their folded form.
 */
#include "tree_names.h"

#include <array>
#include <cctype>
#include <string_view>

namespace driftmark::bench {
namespace {

constexpr std::array<std::string_view, 64> kWords = {
    "report", "final",   "draft",   "photo",   "image",  "backup", "notes",   "invoice", "data",   "config", "readme",
    "setup",  "index",   "main",    "test",    "module", "lib",    "project", "summary", "budget", "letter", "music",
    "video",  "archive", "tmp",     "cache",   "log",    "build",  "src",     "release", "doc",    "scan",   "page",
    "ch",     "meeting", "holiday", "family",  "work",   "client", "server",  "update",  "patch",  "theme",  "icon",
    "font",   "style",   "script",  "table",   "chart",  "export", "import",  "old",     "copy",   "v2",     "x",
    "a",      "qt",      "kernel",  "package", "user",   "vendor", "assets",  "widget",  "system"};

// Kept in their own case: folding only ASCII letters must never make two of them equal.
constexpr std::array<std::string_view, 12> kUtf8Words = {"café",      "résumé", "naïve", "Übersicht", "größe",   "日本語",
                                                          "資料",      "Ελληνικά", "привет", "niño",      "smörgåsbord", "🙂"};

constexpr std::array<std::string_view, 18> kExtensions = {".txt", ".jpg", ".JPG", ".png",  ".pdf", ".docx",
                                                           ".tar.gz", ".cpp", ".h", ".mp3", ".log", ".DLL",
                                                           ".json", ".md", ".bak", ".config.xml", ".o", ".html"};

// The order matters: a number is joined with one of the first three only, so the dot and the empty
// separator must stay behind them.
constexpr std::array<std::string_view, 5> kSeparators = {" ", "_", "-", ".", ""};

enum class Style { kLower, kTitle, kUpper };

// A byte outside ASCII discards any change made so far: "größe" in upper case has turned its first
// two letters by the time the third is met, and comes back untouched. With capitalize, a
// lower-case word gets a capital first letter.
std::string Styled(std::string_view word, Style style, bool capitalize) {
  std::string text(word);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) return std::string(word);  // UTF-8 words keep their case
    if (style == Style::kUpper || ((style == Style::kTitle || capitalize) && i == 0))
      text[i] = static_cast<char>(std::toupper(byte));
  }
  return text;
}

std::string MakeBaseName(Random& random) {
  std::string name;
  if (random.Chance(0.03)) name += '.';
  // Three names in a hundred get 6 to 11 words, the others 1 to 3.
  int wordCount = random.Chance(0.03) ? 6 + static_cast<int>(random.Below(6)) : 1 + static_cast<int>(random.Below(3));
  double styleDraw = random.Unit();
  Style style = styleDraw < 0.5 ? Style::kLower : styleDraw < 0.85 ? Style::kTitle : Style::kUpper;
  std::string_view separator = kSeparators[random.Below(kSeparators.size())];
  for (int i = 0; i < wordCount; ++i) {
    if (i > 0) name += separator;
    std::string_view word = random.Chance(0.12) ? kUtf8Words[random.Below(kUtf8Words.size())]
                                                : kWords[random.Below(kWords.size())];
    // Without a separator, later words are capitalized to keep them apart: "report" and "final"
    // give "reportFinal".
    name += Styled(word, style, separator.empty() && i > 0);
  }
  if (random.Chance(0.4)) {
    bool bracketed = random.Chance(0.2);
    name += bracketed ? " (" : std::string(kSeparators[random.Below(3)]);
    name += std::to_string(random.Below(2000));
    if (bracketed) name += ')';
  }
  return name;
}

}  // namespace

std::string MakeFileName(Random& random) {
  std::string name = MakeBaseName(random);
  if (random.Chance(0.9)) name += kExtensions[random.Below(kExtensions.size())];
  return name;
}

std::string MakeFolderName(Random& random) {
  std::string name = MakeBaseName(random);
  if (random.Chance(0.05)) name += random.Chance(0.5) ? ".d" : ".old";
  return name;
}

std::string FoldedCase(const std::string& name) {
  std::string folded = name;
  // Each byte of a multi-byte UTF-8 character is 0x80 or above, so this range test cannot damage
  // one.
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// "Report.TXT" gives "report.txt", "7_report" gives "7_Report". Either result folds to the same
// text as the name but differs from it in bytes.
std::string CaseTwin(const std::string& name) {
  std::string twin = FoldedCase(name);
  if (twin != name) return twin;
  for (char& c : twin) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      return twin;
    }
  }
  return "";
}

}  // namespace driftmark::bench
