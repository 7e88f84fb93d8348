/*
 * Reads a written report back into lists of paths and compares them with the lists the change set
 * predicted. The reader goes line by line and remembers the section it is in; paths before the
 * first known title are ignored. The comparison sorts both sides and reports what is missing and
 * what is unexpected, section by section.
 */
#include "report_entries.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "report/report_format.h"

namespace driftmark::bench {
namespace {

constexpr std::size_t kExamples = 5;

// The result points into entries, which must outlive it; null means that the title opens none of
// the three sections.
std::vector<std::string>* SectionOf(ExpectedEntries& entries, const std::string& title) {
  if (title == kNewFilesTitle) return &entries.added;
  if (title == kModifiedFilesTitle) return &entries.modified;
  if (title == kDeletedTitle) return &entries.deleted;
  return nullptr;
}

bool IsRule(const std::string& line) {
  return !line.empty() && line.find_first_not_of(kReportRuleMark) == std::string::npos;
}

// The first five paths, one to a line; the full number stands in front of them in the message.
std::string Examples(const std::vector<std::string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < paths.size() && i < kExamples; ++i) text += "\n      " + paths[i];
  return text;
}

std::string CompareSection(const char* name, std::vector<std::string>& expected, std::vector<std::string>& found) {
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  std::vector<std::string> missing, extra;
  // set_difference needs both lists sorted and counts duplicates: expected {a, b} against found
  // {b, b} gives a as missing and one b as unexpected. A path listed twice by mistake is therefore
  // noticed.
  std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
  std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  if (missing.empty() && extra.empty()) return "";
  return std::string("  ") + name + ": expected " + std::to_string(expected.size()) + ", report lists " +
         std::to_string(found.size()) + "; missing " + std::to_string(missing.size()) + Examples(missing) +
         "\n    unexpected " + std::to_string(extra.size()) + Examples(extra) + "\n";
}

}  // namespace

ExpectedEntries ReadReportEntries(const std::string& hostPath, const std::string& driveRoot) {
  std::ifstream report(hostPath, std::ios::binary);
  if (!report) throw std::runtime_error(hostPath + ": cannot be read");
  ExpectedEntries entries;
  std::vector<std::string>* section = nullptr;
  std::string previous, line;
  // A title is the line between two rules; the header's title names the drive and fits none.
  while (std::getline(report, line)) {
    // The file is read as bytes, so a CRLF ending leaves its '\r'. It must go before the tests
    // below, or neither rules nor titles would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A title needs a rule directly above it. Other lines count only when they begin with the
    // drive root, which leaves out detail lines and blank ones.
    if (IsRule(previous) && SectionOf(entries, line)) section = SectionOf(entries, line);
    else if (section && line.compare(0, driveRoot.size(), driveRoot) == 0) section->push_back(line);
    previous = std::move(line);
  }
  return entries;
}

// The lists are taken by value because the comparison sorts them. Each section that agrees adds
// nothing, so the result is empty only when all three agree.
std::string CompareEntries(ExpectedEntries expected, ExpectedEntries found) {
  return CompareSection("new", expected.added, found.added) +
         CompareSection("modified", expected.modified, found.modified) +
         CompareSection("deleted", expected.deleted, found.deleted);
}

}  // namespace driftmark::bench
