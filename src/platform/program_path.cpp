#include "platform/program_path.h"

#include <cctype>

namespace driftmark {

bool IsPlainName(std::string_view name) {
  return name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<ProgramPathParts> SplitProgramPath(const std::string& path) {
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
    return std::nullopt;
  ProgramPathParts parts;
  parts.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  std::size_t start = 3;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.names.push_back(path.substr(start, end - start));
    // A path that climbs out of its folder or hides a host separator reaches outside the drive.
    if (!parts.names.empty() && !IsPlainName(parts.names.back())) return std::nullopt;
    start = end + 1;
  }
  parts.trailingSeparator = path.size() > 3 && path.back() == '\\';
  return parts;
}

std::string FolderOf(const std::string& path) {
  std::string trimmed = path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
  std::size_t separator = trimmed.rfind('\\');
  return separator == std::string::npos ? std::string() : trimmed.substr(0, separator + 1);
}

std::string NameOf(const std::string& path) {
  std::string trimmed = path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
  std::size_t separator = trimmed.rfind('\\');
  return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

std::string WithoutTrailingSeparator(const std::string& path) {
  return path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

std::string WithTrailingSeparator(const std::string& path) {
  return !path.empty() && path.back() == '\\' ? path : path + '\\';
}

}  // namespace driftmark
