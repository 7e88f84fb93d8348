/*
 * Writes the optional parts that close a report, and builds reason texts for some of their items.
 * WritePart holds the shape they share and writes nothing for an empty list, so a writer can be
 * called whether or not it has something to say. The two folder parts go through WriteFolderPart,
 * while rules and the signature bring their own functions for an item's line and detail. No state
 * is kept between calls, so the parts stand in the report in the order of the calls.
 */
#include "report/closing_part.h"

#include <algorithm>
#include <cstring>

#include "report/entry_writers.h"
#include "report/report_format.h"
#include "report/report_section.h"

namespace driftmark {
namespace {

// A closing part's heading and the line under it that says what the part means.
struct PartTitle {
  std::string_view heading;
  std::string_view meaning;
};

// A heading, a line that says what it means, an empty line, then each item's line, its
// detail and an empty line; nothing without items.
template <typename Item, typename Line, typename Detail>
void WritePart(TextWriter& report, const PartTitle& title, const std::vector<Item>& items, Line line, Detail detail) {
  if (items.empty()) return;
  WriteHeading(report, title.heading);
  report.WriteLine(title.meaning);
  report.WriteLine("");
  for (const Item& item : items) {
    report.WriteLine(line(item));
    WriteDetail(report, detail(item));
    report.WriteLine("");
  }
}

void WriteFolderPart(TextWriter& report, const PartTitle& title, const std::vector<FolderNotChecked>& folders) {
  // The lambdas name a reference as their return type; left to deduction, they would copy each
  // path and reason just to write it.
  WritePart(
      report, title, folders,
      [](const FolderNotChecked& folder) -> const std::string& { return folder.path; },
      [](const FolderNotChecked& folder) -> const std::string& { return folder.reason; });
}

// Whose a rule applied was: the earlier side's, the later side's, or both.
std::string_view WhoseRule(const IgnorePattern& pattern, const IgnoreRules& earlier, const IgnoreRules& later,
                           RuleSides sides) {
  bool snapshotAndToday = sides == RuleSides::kSnapshotAndToday;
  // The order of the tests matters: a rule missing from the later side must be the earlier side's,
  // and past both tests it belongs to both. A rule that neither side holds would be called the
  // earlier side's, so pass only rules taken from one of the two.
  if (!later.Holds(pattern))
    return snapshotAndToday ? "the snapshot's rule, no longer in force: what it left out is not compared"
                            : "the older snapshot's rule only: what it left out is not compared";
  if (!earlier.Holds(pattern))
    return snapshotAndToday ? "today's rule, new since the snapshot: what it leaves out is not compared"
                            : "the newer snapshot's rule only: what it left out is not compared";
  return snapshotAndToday ? "the snapshot's rule and today's" : "the rule of both snapshots";
}

}  // namespace

void WriteUnreadFolders(TextWriter& report, const std::vector<UnreadFolder>& folders) {
  std::vector<FolderNotChecked> listed;
  listed.reserve(folders.size());
  // strerror may reuse its buffer on the next call, so each message is put into the list at once
  // rather than kept as a pointer.
  for (const UnreadFolder& folder : folders) listed.push_back({folder.path, std::strerror(folder.error.number)});
  WriteFolderPart(report,
                  {.heading = kNotReadFullyTitle,
                   .meaning = "Their listings failed: their files are reported neither as new nor as deleted, and the "
                              "new files of subfolders that their listings did not give are missing."},
                  listed);
}

// Takes the errno value by number, so the text can be built long after the call that failed, even
// from an error read out of a snapshot.
std::string NotReadFullyBySnapshotText(int error, std::string_view snapshot, std::string_view notReportedAs) {
  return std::string(snapshot) + " could not read it fully (" + std::strerror(error) +
         "): entries that it did not list are not reported as " + std::string(notReportedAs);
}

std::string NotEnteredText(int error) {
  return std::string("it could not be entered (") + std::strerror(error) +
         "): its files are reported neither as modified nor as deleted";
}

std::string ContentsNotComparedText(std::string_view notCompared) {
  return "its bytes could not be compared (" + std::string(notCompared) +
         "): whether they changed is not known; the rest of it is unchanged";
}

void WriteIgnoreRules(TextWriter& report, const IgnoreRules& earlier, const IgnoreRules& later, RuleSides sides) {
  // Starting from a copy of the later side puts its rules first in the list. Both parameters stay
  // unchanged, which WhoseRule needs: it asks each side separately whether it holds a rule, and
  // the merged set could not tell.
  IgnoreRules applied = later;
  applied.AddAll(earlier);
  WritePart(
      report,
      {.heading = kIgnoreRulesTitle,
       .meaning = "What these rules leave out was neither walked nor compared: it is reported neither as new, nor as "
                  "modified, nor as deleted."},
      applied.Patterns(), [](const IgnorePattern& pattern) -> const std::string& { return pattern.Text(); },
      [&](const IgnorePattern& pattern) { return WhoseRule(pattern, earlier, later, sides); });
}

void WriteFoldersNotChecked(TextWriter& report, const std::vector<FolderNotChecked>& folders) {
  WriteFolderPart(report,
                  {.heading = kNotCheckedTitle,
                   .meaning = "What lies below them could not be compared with the snapshot in full: each reason says "
                              "what was left out."},
                  folders);
}

void WriteSignatureVerified(TextWriter& report, const std::string& fingerprint, RuleSides sides) {
  // An empty fingerprint means that there is no signature to report. Without this return, the list
  // of one built below would not be empty, and WritePart would write a heading over a blank key.
  if (fingerprint.empty()) return;
  WritePart(
      report,
      {.heading = kSignatureTitle,
       .meaning = "The key of this fingerprint (the SHA-256 of its public key) signed the snapshot's bytes, its "
                  "record's and its deep record's, and they are unchanged since."},
      std::vector<std::string>{fingerprint}, [](const std::string& key) -> const std::string& { return key; },
      [&](const std::string&) {
        return sides == RuleSides::kSnapshotAndToday ? "signed the snapshot compared" : "signed both snapshots";
      });
}

}  // namespace driftmark
