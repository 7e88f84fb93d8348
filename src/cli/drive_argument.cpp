#include "cli/drive_argument.h"

#include <cctype>
#include <filesystem>
#include <optional>

#include "cli/command_error.h"
#include "cli/console.h"
#include "cli/terminal_text.h"
#include "platform/io_error.h"
#include "platform/program_path.h"

namespace driftmark {
namespace {

constexpr const char* kListHint = " (driftmark-cli drives lists the drives)";

// The letter that "D", "D:" or "D:\" names, in upper case; null for anything else.
std::optional<char> LetterOf(const std::string& argument) {
  bool letterForm = !argument.empty() && argument.size() <= 3 &&
                    std::isalpha(static_cast<unsigned char>(argument[0])) &&
                    (argument.size() < 2 || argument[1] == ':') && (argument.size() < 3 || argument[2] == '\\');
  if (!letterForm) return std::nullopt;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0])));
}

std::optional<Drive> DriveOfLetter(Platform& platform, char letter) {
  for (const Drive& drive : platform.Drives())
    if (drive.letter == letter) return drive;
  return std::nullopt;
}

// The drive a real host path lies on: the one whose mount point holds it most closely, so
// long as no folder on the way from there is the root of another file system.
std::optional<Drive> DriveHolding(Platform& platform, const std::string& hostPath) {
  std::optional<std::string> programPath = platform.ProgramPath(hostPath);
  if (!programPath) return std::nullopt;
  std::optional<ProgramPathParts> parts = SplitProgramPath(*programPath);
  if (!parts) return std::nullopt;
  std::string path(1, parts->letter);
  path += ":";
  for (const std::string& name : parts->names) {
    path += "\\" + name;
    std::optional<DirectoryRecord> record = platform.LookupFile(path);
    if (record && record->mountRoot) return std::nullopt;
  }
  return DriveOfLetter(platform, parts->letter);
}

// The drive whose file system a real host path lies on where that is mounted there as well
// (a bind mount of one of its folders), though the drives list it once, at its first mount
// point; none where no drive is that file system, or its device cannot be told.
std::optional<Drive> DriveMountedThere(Platform& platform, const std::filesystem::path& real) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::is_directory(real, error) ? real : real.parent_path();
  std::optional<std::string> programPath = platform.ProgramPath(folder.string());
  if (!programPath) return std::nullopt;
  Result<std::unique_ptr<Folder>> opened = platform.OpenFolder(WithTrailingSeparator(*programPath));
  std::optional<std::string> device = opened ? platform.DeviceOf(**opened) : std::nullopt;
  if (!device) return std::nullopt;
  for (const Drive& drive : platform.Drives())
    if (drive.device == *device) return drive;
  return std::nullopt;
}

// Says on err what the listing of the drives tells of their letters, and returns why a letter
// would only be a guess, naming the letter table; empty where the recorded letters are in use.
std::string GuessedLetters(Platform& platform, std::ostream& err) {
  platform.Drives();  // the letter table is read as the drives are listed
  LetterNotice notice = platform.DriveLetterNotice();
  if (!notice.unwrittenTable.empty()) err << kProgramName << ": " << TerminalSafe(notice.unwrittenTable) << '\n';
  for (const std::string& note : notice.notes) err << kProgramName << ": " << TerminalSafe(note) << '\n';
  if (notice.unusableTable.empty()) return "";
  return notice.unusableTable +
         "; until the letter table is mended or removed, no drive but C: (the root file system) is named, since "
         "another drive's letter would only be a guess";
}

// The drive of a letter or a path.
Drive DriveOfArgument(Platform& platform, const std::string& argument) {
  if (std::optional<char> letter = LetterOf(argument)) {
    std::optional<Drive> drive = DriveOfLetter(platform, *letter);
    if (!drive) throw CommandError(std::string("no drive ") + *letter + ":" + kListHint);
    return *drive;
  }
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(argument, error);
  if (error) throw CommandError(argument + ": " + error.message());
  std::optional<Drive> drive = DriveHolding(platform, real.string());
  if (drive) return *drive;
  if (std::optional<Drive> whole = DriveMountedThere(platform, real))
    throw CommandError(argument + ": lies on a part of drive " + DriveText(*whole) +
                       " that is mounted here as well: name " + whole->letter + ": or a path under " +
                       whole->mountPoint);
  throw CommandError(argument + ": lies on a file system that is no drive" + kListHint);
}

}  // namespace

void RequireRecordedLetters(Platform& platform, std::ostream& err) {
  if (std::string guessed = GuessedLetters(platform, err); !guessed.empty()) throw CommandError(guessed);
}

Drive DriveNamed(Platform& platform, const std::string& argument, std::ostream& err) {
  std::string guessed = GuessedLetters(platform, err);
  if (guessed.empty()) return DriveOfArgument(platform, argument);
  // A letter other than C: is refused, whether or not one of the guessed letters is it.
  std::optional<char> letter = LetterOf(argument);
  Drive drive = letter && *letter != 'C' ? Drive{} : DriveOfArgument(platform, argument);
  if (drive.mountPoint != "/") throw CommandError(guessed);
  err << kProgramName << ": " << TerminalSafe(guessed) << '\n';
  return drive;
}

void RequireAnswer(Platform& platform, const Drive& drive) {
  try {
    platform.CheckDriveForScan(drive.Root());
  } catch (const IoError& error) {
    throw CommandError(DriveText(drive) + ": " + error.Reason());
  }
}

std::string DriveText(const Drive& drive) { return std::string(1, drive.letter) + ": (" + drive.mountPoint + ")"; }

}  // namespace driftmark
