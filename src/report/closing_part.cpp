#include "report/closing_part.h"

#include <cstring>

#include "report/entry_writers.h"
#include "report/report_section.h"

namespace driftmark {
namespace {

// A heading, a line that says what it means, an empty line, then each folder, its reason and
// an empty line.
void WriteFolderPart(TextWriter& report, std::string_view heading, std::string_view meaning,
                     const std::vector<FolderNotChecked>& folders) {
  if (folders.empty()) return;
  WriteHeading(report, heading);
  report.WriteLine(meaning);
  report.WriteLine("");
  for (const FolderNotChecked& folder : folders) {
    report.WriteLine(folder.path);
    WriteDetail(report, folder.reason);
    report.WriteLine("");
  }
}

}  // namespace

void WriteUnreadFolders(TextWriter& report, const std::vector<UnreadFolder>& folders) {
  std::vector<FolderNotChecked> listed;
  for (const UnreadFolder& folder : folders) listed.push_back({folder.path, std::strerror(folder.error.number)});
  WriteFolderPart(report, "Folders Not Read Fully",
                  "Their listings failed: their files are reported neither as new nor as deleted, and the new files of "
                  "subfolders that their listings did not give are missing.",
                  listed);
}

std::string NotReadFullyBySnapshotText(int error) {
  return std::string("the snapshot could not read it fully (") + std::strerror(error) +
         "): entries that it did not list are not reported as new";
}

void WriteFoldersNotChecked(TextWriter& report, const std::vector<FolderNotChecked>& folders) {
  WriteFolderPart(report, "Folders Not Checked",
                  "What lies below them could not be compared with the snapshot in full: each reason says what was "
                  "left out.",
                  folders);
}

}  // namespace driftmark
