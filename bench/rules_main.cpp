// The ignore rules' cost, as a walk pays it: every entry of a tree asked of every rule, the
// path below the drive's root as the walk hands it over. Prints the time per entry and the
// matcher's tries against the bound of the pattern's parts times the path's names, for few
// and many rules, few and many "**", shallow and deep trees; and the time to read a rules
// file of many rules and one of a single pattern of 30,000 "**". Nothing is asserted.
//   driftmark_bench_rules [rules]      default 10000
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "random.h"
#include "snapshot/ignore_rules.h"

namespace driftmark::bench {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The paths a walk asks of a tree: each folder of a chain depth folders deep, and files
// beside each, in the snapshot's form ("a\b\c").
std::vector<std::string> ChainPaths(std::size_t depth, std::size_t filesPerFolder) {
  std::vector<std::string> paths;
  std::string folder;
  for (std::size_t level = 0; level < depth; ++level) {
    if (level > 0) folder += '\\';
    folder.append("d").append(std::to_string(level % 10));
    paths.push_back(folder);
    for (std::size_t file = 0; file < filesPerFolder; ++file)
      paths.push_back(std::string(folder).append("\\f").append(std::to_string(file)).append(".txt"));
  }
  return paths;
}

// Rules as users write them, folders and kinds of files, with a share of "**".
std::string RulesText(std::size_t count, std::uint64_t seed) {
  Random random(seed);
  std::string text = "# caches and churn\n";
  const char* kinds[] = {"*.tmp", "*.swp", "*.log", "cache/", "node_modules/", ".git/", "*~"};
  for (std::size_t i = 0; i < count; ++i) {
    std::string folder = std::string("p").append(std::to_string(random.Below(100000)));
    switch (random.Below(4)) {
      case 0: text.append("/").append(folder).append("/\n"); break;
      case 1: text.append("/srv/**/").append(folder).append("/**/*.bak\n"); break;
      case 2: text.append(folder).append("-*.out\n"); break;
      default: text.append(kinds[random.Below(7)]).append("\n"); break;
    }
  }
  return text;
}

// A pattern of many "**" between names that the chain holds: the shape that takes a matcher
// that goes back on its choices exponential time.
std::string AnyDepths(std::size_t count, const char* name, const char* last) {
  std::string pattern;
  for (std::size_t i = 0; i < count; ++i) pattern.append("**/").append(name).append("/");
  return pattern.append(last);
}

std::vector<std::string_view> NamesOf(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    std::size_t end = path.find('\\', start);
    names.push_back(path.substr(start, end - start));
    if (end == std::string_view::npos) return names;
    start = end + 1;
  }
}

// Every path asked of the rules, as the walk asks; the tries of the single pattern counted.
void Measure(const char* label, const IgnoreRules& rules, const std::vector<std::string>& paths) {
  auto start = std::chrono::steady_clock::now();
  std::size_t leftOut = 0;
  for (const std::string& path : paths) leftOut += rules.LeavesOut(path, path.find('.') == std::string::npos);
  double seconds = SecondsSince(start);
  double bound = 0, tries = 0;
  if (rules.Patterns().size() == 1) {
    const IgnorePattern& pattern = rules.Patterns().front();
    for (const std::string& path : paths) {
      std::size_t steps = 0;
      std::vector<std::string_view> names = NamesOf(path);
      pattern.Matches(names, true, &steps);
      tries += static_cast<double>(steps);
      bound += static_cast<double>(names.size() * pattern.Parts());
    }
  }
  std::printf("  %-44s %8zu entries %7zu left out %10.2f us/entry", label, paths.size(), leftOut,
              seconds * 1e6 / static_cast<double>(paths.size()));
  if (bound > 0) std::printf("  tries/bound %.3f", tries / bound);
  std::printf("\n");
}

IgnoreRules OneRule(const std::string& pattern) {
  IgnoreRules rules;
  rules.Add(pattern);
  return rules;
}

}  // namespace
}  // namespace driftmark::bench

int main(int argc, char** argv) {
  using namespace driftmark;
  using namespace driftmark::bench;
  std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  std::vector<std::string> shallow = ChainPaths(8, 1000);
  std::vector<std::string> deep40 = ChainPaths(40, 20);
  std::vector<std::string> deep2000 = ChainPaths(2000, 1);

  auto start = std::chrono::steady_clock::now();
  IgnoreRules many;
  many.AddText(RulesText(count, 7));
  std::printf("Reading %zu rules: %.3f s (%zu patterns kept)\n", count, SecondsSince(start), many.Patterns().size());
  start = std::chrono::steady_clock::now();
  IgnoreRules huge = OneRule(AnyDepths(30000, "*", "x/"));
  std::printf("Reading one pattern of 30,000 \"**\": %.3f s\n", SecondsSince(start));

  std::printf("Time per entry asked (the walk asks each entry once):\n");
  Measure("many rules, 8 folders deep", many, shallow);
  Measure("many rules, 40 deep", many, deep40);
  Measure("many rules, 2,000 deep", many, deep2000);
  for (std::size_t anyDepths : {1, 8, 64}) {
    std::string pattern = AnyDepths(anyDepths, "**", "x");
    for (const std::vector<std::string>* paths : {&deep40, &deep2000}) {
      std::string label = std::to_string(anyDepths) + " \"**\" to x, " + (paths == &deep40 ? "40" : "2,000") + " deep";
      Measure(label.c_str(), OneRule(pattern), *paths);
    }
  }
  Measure("\"**/d1/\" x 8 then x, 2,000 deep", OneRule(AnyDepths(8, "d1", "x")), deep2000);
  Measure("30,000 \"**/*/\" then x/, 2,000 deep", huge, deep2000);
  std::string longSet = "*[";
  for (int i = 0; i < 1000000; ++i) longSet += static_cast<char>('e' + i % 20);
  Measure("\"*[\" and a set of a million, 8 deep", OneRule(longSet + "]"), shallow);
  return 0;
}
