#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/io_error.h"
#include "platform/local_times.h"
#include "platform/name_mapping.h"
#include "platform/program_path.h"

namespace driftmark {

namespace {

constexpr char kReplaced[] = "another file system is mounted there now";

// The listed drive that a program path lies on.
std::optional<Drive> ListedDrive(const std::vector<Drive>& drives, const std::string& path) {
  std::optional<ProgramPathParts> parts = SplitProgramPath(path);
  auto drive =
      std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return parts && d.letter == parts->letter; });
  if (drive == drives.end()) return std::nullopt;
  return *drive;
}

// As messages name a drive: "E:\ (/mnt/photos)".
std::string NameOf(const Drive& drive) { return drive.Root() + " (" + drive.mountPoint + ")"; }

}  // namespace

Drive Platform::DriveAtRoot(const std::string& driveRoot) {
  std::optional<Drive> drive = ListedDrive(Drives(), driveRoot);
  if (!drive && StartsWithDriveRoot(driveRoot)) throw IoError(driveRoot, "no drive has this letter");
  if (!drive)
    throw IoError(driveRoot, "names no drive; a drive is named by its letter, a colon and a backslash, such as C:\\");
  // A folder would be walked as if it were the drive, its snapshot named and listed as the
  // drive's, and a comparison with it would take the rest of the drive for new.
  if (driveRoot != drive->Root())
    throw IoError(driveRoot, "names no drive; the drive is " + NameOf(*drive) + ", and only a whole drive is scanned");
  return *drive;
}

void Platform::CheckDriveForScan(const std::string& driveRoot) {
  Drive drive = DriveAtRoot(driveRoot);
  std::string name = NameOf(drive);
  switch (StateOf(drive)) {
    case DriveState::kUnmounted:
      throw IoError(name, "the drive's file system is no longer mounted there");
    case DriveState::kReplaced:
      throw IoError(name, kReplaced);
    case DriveState::kAsListed:
      break;
  }
  Result<DiskSpace> space = DiskFreeSpace(driveRoot);
  if (!space)
    throw IoError(name, std::string("the drive does not tell its free space: ") + std::strerror(space.Error().number));
}

// The check before the scan asked the mount table; a disk mounted at the drive's place since
// would be walked as the drive, and its files recorded under the drive's letter.
Result<std::unique_ptr<Folder>> Platform::OpenDriveRoot(const std::string& drivePath) {
  Result<std::unique_ptr<Folder>> root = OpenFolder(drivePath);
  std::optional<Drive> drive = ListedDrive(Drives(), drivePath);
  if (!root || !drive || drive->device.empty()) return root;
  std::optional<std::string> device = DeviceOf(**root);
  if (device && *device != drive->device) throw IoError(NameOf(*drive), kReplaced);
  return root;
}

std::optional<std::string> Platform::HostPath(const std::string& programPath) {
  std::optional<ProgramPathParts> parts = SplitProgramPath(programPath);
  if (!parts) return std::nullopt;
  for (const Drive& drive : Drives()) {
    if (drive.letter == parts->letter) return HostPathUnder(drive.mountPoint, parts->names, parts->trailingSeparator);
  }
  return std::nullopt;
}

std::string Platform::DriveRootText(const std::string& driveRoot) {
  std::optional<Drive> drive = ListedDrive(Drives(), driveRoot);
  return drive ? NameOf(*drive) : driveRoot;
}

std::optional<std::string> Platform::ProgramPath(const std::string& hostPath) {
  std::vector<Drive> drives = Drives();
  const Drive* best = nullptr;
  for (const Drive& drive : drives) {
    bool holds = drive.mountPoint == "/" ? hostPath.rfind('/', 0) == 0
                                         : hostPath == drive.mountPoint || hostPath.rfind(drive.mountPoint + "/", 0) == 0;
    if (holds && (!best || drive.mountPoint.size() > best->mountPoint.size())) best = &drive;
  }
  if (!best) return std::nullopt;
  std::string path = best->Root();
  std::vector<std::string_view> pieces;
  SplitPieces(std::string_view(hostPath).substr(best->mountPoint == "/" ? 0 : best->mountPoint.size()), '/', pieces);
  for (std::string_view piece : pieces) path = WithTrailingSeparator(path) + ProgramName(piece);
  return path;
}

std::vector<DirectoryRecord> Platform::ListFolder(const std::string& folderPath) {
  std::vector<DirectoryRecord> records;
  Result<std::unique_ptr<Folder>> folder = OpenFolder(folderPath);
  if (!folder) return records;
  std::string name;
  DirectoryRecord record;
  // A listing that breaks off gives the records read until then.
  for (Result<ListingStep> step = (*folder)->NextName(name); step && *step == ListingStep::kName;
       step = (*folder)->NextName(name))
    if ((*folder)->Lookup(name, record) == LookupStatus::kFound) records.push_back(record);
  return records;
}

std::optional<DirectoryRecord> Platform::LookupFile(const std::string& path) {
  std::optional<ProgramPathParts> parts = SplitProgramPath(path);
  if (!parts || parts->trailingSeparator || parts->names.empty()) return std::nullopt;
  Result<std::unique_ptr<Folder>> folder = OpenFolder(FolderOf(path));
  DirectoryRecord record;
  if (!folder || (*folder)->Lookup(HostName(parts->names.back()), record) != LookupStatus::kFound) return std::nullopt;
  return record;
}

bool Platform::FileExists(const std::string& path) {
  std::optional<DirectoryRecord> record = LookupFile(path);
  return record && !record->IsDirectory();
}

bool Platform::DirectoryExists(const std::string& path) {
  return static_cast<bool>(OpenFolder(path));
}

void Platform::SetCurrentDirectory(const std::string& path) {
  Result<std::unique_ptr<Folder>> folder = OpenFolder(path);
  if (!folder) throw IoError(path, folder.Error());
  currentDirectory_ = WithoutTrailingSeparator(path);
}

// Within a year of the written years, where localtime_r answers and its year fits: a time
// beyond is taken from there.
constexpr FileTime kNearFirstWritten = -11676096000000;  // 1600-01-01 00:00 UTC
constexpr FileTime kNearLastWritten = 253433923200000;   // 10001-01-01 00:00 UTC

LocalTime LocalTimeOf(FileTime time) {
  time = std::clamp(time, kNearFirstWritten, kNearLastWritten);
  std::time_t seconds = static_cast<std::time_t>(time / 1000);
  int millisecond = static_cast<int>(time % 1000);
  if (millisecond < 0) {
    millisecond += 1000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  return WithinWrittenYears(
      {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millisecond});
}

std::string ShortDateText(const LocalTime& date) {
  std::tm day{};
  day.tm_year = date.year - 1900;
  day.tm_mon = date.month - 1;
  day.tm_mday = date.day;
  day.tm_hour = 12;
  day.tm_isdst = -1;
  std::mktime(&day);  // fills the weekday, which some formats show
  char text[128];
  std::size_t length = std::strftime(text, sizeof text, "%x", &day);
  return std::string(text, length);
}

}  // namespace driftmark
