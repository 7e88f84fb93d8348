/*
 * Keeps a drive's settings (ignore rules, deep record and signing key) as small text files in the
 * data folder, one file for each kind and drive letter. The path functions build a file's name,
 * the Saved functions read it through ReadWhole, and the Save functions replace it through
 * WriteWhole or delete it when there is nothing to store, so a missing file means the default.
 * DriveRules joins the saved rules with those that DataFolderRules makes for the program's own
 * files. MoveMisplacedDriveFiles brings files from an older place to where the Saved functions
 * look, so it has to run before them to have an effect on what they read.
 */
#include "snapshot/drive_rules.h"

#include <stdexcept>
#include <vector>

#include "platform/drive_letters.h"
#include "platform/io_error.h"
#include "platform/program_path.h"

namespace driftmark {
namespace {

// A file of a few dozen lines: anything much larger is no rules file.
constexpr std::size_t kMaxRulesBytes = 1 << 20;

// The limit is tested after each piece, so an oversized file is given up at most one buffer past
// it; a file of exactly 1 MiB still passes.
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

// DataFolderRules spells these names out again in its patterns, so a change here must be made
// there too, or the program's own files would show up in its walks.
constexpr const char* kRulesKind = "Ignore Rules";
constexpr const char* kDeepKind = "Deep Record";
constexpr const char* kKeyKind = "Signing Key";

// The name of a file of the drive's own: "<kind> D.txt".
std::string DriveFileName(const char* kind, char letter) { return std::string(kind) + " " + letter + ".txt"; }

// A file of the drive's own in the data folder.
std::string DriveFilePath(Platform& platform, const char* kind, const std::string& drivePath) {
  // Without the separator the name would run into the folder's own. An empty drive path gets '-'
  // in place of a letter, which MoveMisplacedDriveFiles also looks for.
  return WithTrailingSeparator(platform.WorkingFolder()) + DriveFileName(kind, drivePath.empty() ? '-' : drivePath[0]);
}

std::string HostText(Platform& platform, const std::string& path) { return platform.HostPath(path).value_or(path); }

// Writes a file of the data folder whole, in the place of the old one.
void WriteWhole(Platform& platform, const std::string& path, const std::vector<std::string>& lines) {
  // Splits after the last backslash: "C:\Data\Deep Record D.txt" gives the folder "C:\Data\" and
  // the name "Deep Record D.txt". Without a backslash, npos + 1 is 0 and the folder is empty.
  std::size_t folderEnd = path.rfind('\\') + 1;
  TextWriter file(platform.CreateNewFile(
      {.folder = path.substr(0, folderEnd), .name = path.substr(folderEnd), .taken = NameTaken::kReplaced}));
  for (const std::string& line : lines) file.WriteLine(line);
  file.Close();
}

void RemoveIfThere(Platform& platform, const std::string& path) {
  // A file that is already gone is the wanted result, so clearing a setting twice is no error.
  Result<void> removed = platform.DeleteFile(path);
  if (!removed && !removed.Error().Missing()) throw IoError(path, removed.Error());
}

// The lines of a deep record setting, by what they ask for.
std::string DeepSettingLine(const DeepRequest& request) {
  // Serves both writing and reading: SavedDeepRequest compares the file's line with this text, so
  // the two can't drift apart.
  return request.contents ? "deep " + std::string(DigestName(*request.contents)) : "deep";
}

}  // namespace

std::string DriveRulesPath(Platform& platform, const std::string& drivePath) {
  return DriveFilePath(platform, kRulesKind, drivePath);
}

IgnoreRules SavedDriveRules(Platform& platform, const std::string& drivePath) {
  std::string path = DriveRulesPath(platform, drivePath);
  IgnoreRules rules;
  if (!platform.FileExists(path)) return rules;
  // AddText knows the bad line but not the file; the error is thrown again as an IoError that
  // carries the path.
  try {
    rules.AddText(ReadWhole(platform, path));
  } catch (const std::invalid_argument& error) {
    throw IoError(path, error.what());
  }
  return rules;
}

void SaveDriveRules(Platform& platform, const std::string& drivePath, const IgnoreRules& rules) {
  std::string path = DriveRulesPath(platform, drivePath);
  if (rules.Empty()) return RemoveIfThere(platform, path);
  std::vector<std::string> lines{"# Entries of " + drivePath +
                                 " that Driftmark leaves out: see docs/ignore-rules.md of its source."};
  for (const IgnorePattern& pattern : rules.Patterns()) lines.push_back(LineOf(pattern.Text()));
  WriteWhole(platform, path, lines);
}

std::string DeepSettingPath(Platform& platform, const std::string& drivePath) {
  return DriveFilePath(platform, kDeepKind, drivePath);
}

DeepRequest SavedDeepRequest(Platform& platform, const std::string& drivePath) {
  std::string path = DeepSettingPath(platform, drivePath);
  if (!platform.FileExists(path)) return {};
  std::string text = ReadWhole(platform, path);
  // The line ends at the first CR or LF, so either kind of line end will do, and later lines are
  // ignored. An empty file gives an empty line, which matches no request and throws; only a
  // missing file means no deep record.
  std::string_view line = std::string_view(text).substr(0, text.find_first_of("\r\n"));
  for (const DeepRequest& request : {DeepRequest{true}, DeepRequest{true, DigestKind::kSha256},
                                     DeepRequest{true, DigestKind::kXxh3}})
    if (line == DeepSettingLine(request)) return request;
  throw IoError(path, "line 1: \"" + std::string(line) +
                          "\" is none of \"deep\", \"deep sha256\" and \"deep xxh3-128\"");
}

void SaveDeepRequest(Platform& platform, const std::string& drivePath, const DeepRequest& request) {
  std::string path = DeepSettingPath(platform, drivePath);
  // deep decides alone: a digest kind without it is not saved.
  if (!request.deep) return RemoveIfThere(platform, path);
  WriteWhole(platform, path, {DeepSettingLine(request)});
}

std::string KeySettingPath(Platform& platform, const std::string& drivePath) {
  return DriveFilePath(platform, kKeyKind, drivePath);
}

std::string SavedKeyPath(Platform& platform, const std::string& drivePath) {
  std::string path = KeySettingPath(platform, drivePath);
  if (!platform.FileExists(path)) return "";
  std::string text = ReadWhole(platform, path);
  return text.substr(0, text.find_first_of("\r\n"));
}

void SaveKeyPath(const std::string& drivePath, Platform& platform, const std::string& keyPath) {
  std::string path = KeySettingPath(platform, drivePath);
  if (keyPath.empty()) return RemoveIfThere(platform, path);
  // SavedKeyPath stops at the first line break and would return a cut-off path, so such a path is
  // refused before anything is written.
  if (keyPath.find_first_of("\r\n") != std::string::npos)
    throw IoError(keyPath, "a name with a line break: the setting holds the key's path on one line");
  WriteWhole(platform, path, {keyPath});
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
  // With the drive "C:\" and the data folder "C:\Apps\Mark\", this leaves "Apps\Mark\". The last
  // backslash then goes, because the "/" added to the pattern takes its place.
  std::string relative = dataFolder.substr(drivePath.size());
  if (relative.ends_with('\\')) relative.pop_back();
  std::string folder = AnchoredPattern(relative) + "/";
  for (const char* own : {"Snapshots/", "Reports/", kLetterTableName, "Ignore Rules ?.txt", "Deep Record ?.txt",
                          "Signing Key ?.txt"})
    rules.Add(folder + own);
  return rules;
}

std::vector<std::string> MoveMisplacedDriveFiles(Platform& platform) {
  std::vector<std::string> notes;
  std::string dataFolder;
  try {
    dataFolder = platform.WorkingFolder();
  } catch (const IoError&) {
    return notes;  // no data folder, so none that a name ran into
  }
  if (dataFolder.ends_with('\\')) return notes;  // a drive's root: both places are one
  for (const char* kind : {kRulesKind, kDeepKind}) {
    for (char letter : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ-")) {
      // Joined without a separator on purpose: this is the misplaced name itself, as in
      // "C:\Apps\MarkDeep Record D.txt" for the folder "C:\Apps\Mark".
      std::string misplaced = dataFolder + DriveFileName(kind, letter);
      if (!platform.FileExists(misplaced)) continue;
      std::string path = WithTrailingSeparator(dataFolder) + DriveFileName(kind, letter);
      // The file in the data folder is the one in use, so it is not overwritten; the note leaves
      // merging the two to the user.
      if (platform.FileExists(path)) {
        notes.push_back(HostText(platform, misplaced) + ", where an earlier version saved it, is no longer read: " +
                        HostText(platform, path) + " is. Move what it holds there, then remove it.");
        continue;
      }
      // A failed move ends the whole run. Files moved before it stay moved, and a later call goes
      // on with those that are left.
      if (Result<void> moved = platform.RenameFile(misplaced, path); !moved) throw IoError(misplaced, moved.Error());
      notes.push_back("Moved " + HostText(platform, misplaced) + ", where an earlier version saved it, to " +
                      HostText(platform, path) + ".");
    }
  }
  return notes;
}

IgnoreRules DriveRules(Platform& platform, const std::string& drivePath, bool savedLeftOut) {
  // With savedLeftOut the saved file is not even opened, so a damaged one can't make this throw;
  // the program's own files are left out either way.
  IgnoreRules rules = DataFolderRules(platform, drivePath);
  if (!savedLeftOut) rules.AddAll(SavedDriveRules(platform, drivePath));
  return rules;
}

}  // namespace driftmark
