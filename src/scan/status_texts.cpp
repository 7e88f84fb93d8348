/*
 * Builds the status line's texts by plain concatenation, without keeping state. The texts made of
 * a label and a path go through Joined; those with counts add their numbers, and the plural where
 * it applies, behind such a text or as a suffix for the caller to append.
 */
#include "scan/status_texts.h"

#include <cstring>

namespace driftmark {
namespace {

std::string Joined(const char* label, std::string_view path) {
  std::string text(label);
  text.append(path);
  return text;
}

}  // namespace

std::string CurrentlyScanningText(std::string_view folderPath) { return Joined("Currently scanning: ", folderPath); }

std::string NewFilesText(std::string_view drivePath) { return Joined("New files: ", drivePath); }

// Any number other than 1 reads as the second scan.
std::string ScanText(int scan, std::string_view folderPath) {
  return Joined(scan == 1 ? "Scan 1: " : "Scan 2: ", folderPath);
}

std::string FinishedScanningText(std::string_view drivePath) { return Joined("Finished scanning: ", drivePath); }

std::string FinishedScanningText(std::string_view drivePath, const WalkTotals& totals) {
  std::string text = FinishedScanningText(drivePath) + " [" + std::to_string(totals.folders) + " folders, " +
                     std::to_string(totals.files) + " files]";
  if (totals.unreadFolders > 0)
    text += " - " + std::to_string(totals.unreadFolders) + (totals.unreadFolders == 1 ? " folder" : " folders") +
            " could not be read fully";
  return text;
}

// A null count is skipped but a zero is shown: 0 new, null modified and 2 deleted give " [0 new, 2
// deleted]". With all three null the result is empty, without brackets.
std::string ChangeTotalsText(const ChangeTotals& counts) {
  std::string totals;
  auto add = [&](std::optional<std::int64_t> count, const char* kind) {
    if (count) totals += (totals.empty() ? "" : ", ") + std::to_string(*count) + kind;
  };
  add(counts.newEntries, " new");
  add(counts.modifiedEntries, " modified");
  add(counts.deletedEntries, " deleted");
  return totals.empty() ? totals : " [" + totals + "]";
}

std::string NotCheckedNote(std::size_t folders) {
  if (folders == 0) return "";
  return " - " + std::to_string(folders) + (folders == 1 ? " folder" : " folders") + " could not be checked";
}

std::string AbortedScanningText(std::string_view drivePath) { return Joined("Aborted scanning: ", drivePath); }

// Each folder brings its own line break in front, so the text ends without one. The string from
// strerror may be overwritten by a later call; it is copied into the text before the next folder's
// turn.
std::string UnreadFoldersMessage(const std::vector<UnreadFolder>& folders) {
  std::string text = "These folders could not be read fully; the snapshot lacks what their listings did not give:";
  for (const UnreadFolder& folder : folders) text += "\n" + folder.path + ": " + std::strerror(folder.error.number);
  return text;
}

}  // namespace driftmark
