/*
 * Turns host paths into program paths and back, and compares program paths by the files they
 * reach, with the platform mapping between the two forms.
 */
#include "cli/host_paths.h"

#include <filesystem>

#include "cli/command_error.h"
#include "platform/name_mapping.h"

namespace driftmark {

std::string ProgramPathOf(Platform& platform, const std::string& hostPath) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(hostPath, error);
  if (error) throw CommandError(hostPath + ": " + error.message());
  fs::path name = absolute.filename();
  // A path such as "/a/b/" or "/a/.." has no last name to keep, so it is resolved whole; of
  // "/a/link/f" only "/a/link" is resolved and "f" put back.
  bool namesFolder = name.empty() || name == "." || name == "..";
  fs::path real = fs::weakly_canonical(namesFolder ? absolute : absolute.parent_path(), error);
  if (error) throw CommandError(hostPath + ": " + error.message());
  if (!namesFolder) real /= name;
  std::optional<std::string> programPath = platform.ProgramPath(real.string());
  if (!programPath) throw CommandError(hostPath + ": lies on no drive");
  return *programPath;
}

bool NameOneFile(Platform& platform, const std::string& programPath, const std::string& otherPath) {
  namespace fs = std::filesystem;
  if (programPath == otherPath) return true;
  fs::path host = HostPathOf(platform, programPath);
  fs::path other = HostPathOf(platform, otherPath);
  std::error_code error;  // a file or folder that is not there is no other's
  // Comparing the parents first also finds a match for a file that does not exist yet, which the
  // comparison of the files themselves below cannot.
  if (host.filename() == other.filename() && fs::equivalent(host.parent_path(), other.parent_path(), error))
    return true;
  return fs::equivalent(host, other, error);
}

std::string HostPathOf(Platform& platform, const std::string& programPath) {
  return platform.HostPathText(programPath);
}

std::string PrintedPath(const std::string& hostPath) { return ProgramName(hostPath); }

}  // namespace driftmark
