#include "cli/host_paths.h"

#include <filesystem>

#include "cli/command_error.h"

namespace driftmark {

std::string ProgramPathOf(Platform& platform, const std::string& hostPath) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(hostPath, error);
  if (error) throw CommandError(hostPath + ": " + error.message());
  fs::path name = absolute.filename();
  bool namesFolder = name.empty() || name == "." || name == "..";
  fs::path real = fs::weakly_canonical(namesFolder ? absolute : absolute.parent_path(), error);
  if (error) throw CommandError(hostPath + ": " + error.message());
  if (!namesFolder) real /= name;
  std::optional<std::string> programPath = platform.ProgramPath(real.string());
  if (!programPath) throw CommandError(hostPath + ": lies on no drive");
  return *programPath;
}

std::string HostPathOf(Platform& platform, const std::string& programPath) {
  return platform.HostPath(programPath).value_or(programPath);
}

}  // namespace driftmark
