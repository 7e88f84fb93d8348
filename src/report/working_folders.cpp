#include "report/working_folders.h"

#include <string_view>

#include "platform/drive_letters.h"
#include "platform/program_path.h"
#include "report/report_header.h"
#include "snapshot/dated_name.h"
#include "snapshot/drive_rules.h"

namespace driftmark {

WorkingFolders WorkingFoldersIn(const std::string& workingFolder) {
  std::string folder = WithTrailingSeparator(workingFolder);
  return {folder + "Snapshots\\", folder + "Reports\\"};
}

namespace {

// The letters that the program's names of one kind (by their prefix) name in a folder; every
// letter where the folder is there but cannot be read through.
std::string LettersNamedIn(Platform& platform, const std::string& folderPath, std::string_view prefix) {
  Result<std::unique_ptr<Folder>> folder = platform.OpenFolder(folderPath);
  if (!folder) return folder.Error().Missing() ? "" : kDriveLetters;
  std::string letters;
  std::string name;
  for (;;) {
    Result<ListingStep> step = (*folder)->NextName(name);
    if (!step) return kDriveLetters;
    if (*step == ListingStep::kEnd) return letters;
    char letter = name.size() > prefix.size() ? name[prefix.size()] : '\0';
    if (IsDatedFileName(name, prefix, letter) && letters.find(letter) == std::string::npos) letters += letter;
  }
}

}  // namespace

std::string LettersWithFiles(Platform& platform) {
  WorkingFolders folders = WorkingFoldersIn(platform.WorkingFolder());
  std::string letters = LettersNamedIn(platform, folders.snapshotDir, kSnapshotNamePrefix) +
                        LettersNamedIn(platform, folders.reportDir, kReportNamePrefix);
  // Saved rules and settings are the disk's too: another disk given the letter would take them.
  for (const char* letter = kDriveLetters; *letter; ++letter) {
    std::string root = std::string(1, *letter) + ":\\";
    if (platform.FileExists(DriveRulesPath(platform, root)) || platform.FileExists(DeepSettingPath(platform, root)))
      letters += *letter;
  }
  return letters;
}

}  // namespace driftmark
