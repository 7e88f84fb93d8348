#include "snapshot/drive_rules.h"

#include <stdexcept>

#include "platform/drive_letters.h"
#include "platform/io_error.h"

namespace driftmark {
namespace {

// A file of a few dozen lines: anything much larger is no rules file.
constexpr std::size_t kMaxRulesBytes = 1 << 20;

std::string ReadWhole(Platform& platform, const std::string& path) {
  std::unique_ptr<InputFile> file = platform.OpenFile(path);
  std::string text;
  char buffer[8192];
  while (std::size_t got = file->Read(buffer, sizeof buffer)) {
    text.append(buffer, got);
    if (text.size() > kMaxRulesBytes)
      throw IoError(path, "larger than " + std::to_string(kMaxRulesBytes >> 20) + " MiB: no file of rules is");
  }
  return text;
}

// A pattern that begins as a comment does, or ends with a blank, is written so that it reads
// back as itself.
std::string LineOf(const std::string& pattern) {
  std::string line;
  if (pattern.front() == '#') line += '\\';
  line += pattern;
  if (line.ends_with(' ') && !line.ends_with("\\ ")) line.insert(line.size() - 1, 1, '\\');
  return line;
}

}  // namespace

std::string DriveRulesPath(Platform& platform, const std::string& drivePath) {
  return platform.WorkingFolder() + "Ignore Rules " + std::string(1, drivePath.empty() ? '-' : drivePath[0]) + ".txt";
}

IgnoreRules SavedDriveRules(Platform& platform, const std::string& drivePath) {
  std::string path = DriveRulesPath(platform, drivePath);
  IgnoreRules rules;
  if (!platform.FileExists(path)) return rules;
  try {
    rules.AddText(ReadWhole(platform, path));
  } catch (const std::invalid_argument& error) {
    throw IoError(path, error.what());
  }
  return rules;
}

void SaveDriveRules(Platform& platform, const std::string& drivePath, const IgnoreRules& rules) {
  std::string path = DriveRulesPath(platform, drivePath);
  if (rules.Empty()) {
    Result<void> removed = platform.DeleteFile(path);
    if (!removed && !removed.Error().Missing()) throw IoError(path, removed.Error());
    return;
  }
  std::size_t folderEnd = path.rfind('\\') + 1;
  TextWriter file(platform.CreateNewFile(path.substr(0, folderEnd), path.substr(folderEnd), NameTaken::kReplaced));
  file.WriteLine("# Entries of " + drivePath + " that Driftmark leaves out: see docs/ignore-rules.md of its source.");
  for (const IgnorePattern& pattern : rules.Patterns()) file.WriteLine(LineOf(pattern.Text()));
  file.Close();
}

IgnoreRules DataFolderRules(Platform& platform, const std::string& drivePath) {
  IgnoreRules rules;
  std::string dataFolder;
  try {
    dataFolder = platform.WorkingFolder();
  } catch (const IoError&) {
    return rules;  // no data folder, so none to leave out
  }
  if (!dataFolder.starts_with(drivePath)) return rules;
  std::string relative = dataFolder.substr(drivePath.size());
  if (relative.ends_with('\\')) relative.pop_back();
  std::string folder = AnchoredPattern(relative) + "/";
  for (const char* own : {"Snapshots/", "Reports/", kLetterTableName, "Ignore Rules ?.txt"}) rules.Add(folder + own);
  return rules;
}

IgnoreRules DriveRules(Platform& platform, const std::string& drivePath, bool savedLeftOut) {
  IgnoreRules rules = DataFolderRules(platform, drivePath);
  if (!savedLeftOut) rules.AddAll(SavedDriveRules(platform, drivePath));
  return rules;
}

}  // namespace driftmark
