/*
 * Takes program paths apart and joins them as text alone, without asking the file system.
 * SplitProgramPath is the strict way in: it checks the root, splits the rest and refuses the whole
 * path for one bad piece. The folder and name helpers validate nothing.
 */
#include "platform/program_path.h"

#include <cctype>

namespace driftmark {

bool IsPlainName(std::string_view name) {
  return name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool StartsWithDriveRoot(std::string_view path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

void SplitPieces(std::string_view path, char separator, std::vector<std::string_view>& pieces) {
  pieces.clear();
  while (!path.empty()) {
    std::size_t end = path.find(separator);
    std::string_view piece = path.substr(0, end);
    if (!piece.empty()) pieces.push_back(piece);
    // The empty view ends the loop after the last piece; npos + 1 would wrap to 0 and take the
    // same piece forever.
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
}

std::optional<ProgramPathParts> SplitProgramPath(const std::string& path) {
  if (!StartsWithDriveRoot(path)) return std::nullopt;
  ProgramPathParts parts;
  parts.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  std::vector<std::string_view> pieces;
  SplitPieces(std::string_view(path).substr(3), '\\', pieces);
  for (std::string_view piece : pieces) {
    // A path that climbs out of its folder or hides a host separator reaches outside the drive.
    if (!IsPlainName(piece)) return std::nullopt;
    parts.names.emplace_back(piece);
  }
  parts.trailingSeparator = path.size() > 3 && path.back() == '\\';
  return parts;
}

std::string FolderOf(const std::string& path) {
  std::string trimmed = WithoutTrailingSeparator(path);
  std::size_t separator = trimmed.rfind('\\');
  return separator == std::string::npos ? std::string() : trimmed.substr(0, separator + 1);
}

std::string NameOf(const std::string& path) {
  std::string trimmed = WithoutTrailingSeparator(path);
  std::size_t separator = trimmed.rfind('\\');
  // Empty for a drive root, where nothing follows the backslash.
  return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

std::string WithoutTrailingSeparator(const std::string& path) {
  // At three characters the backslash belongs to the root: C: alone would fail
  // StartsWithDriveRoot.
  return path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

std::string WithTrailingSeparator(const std::string& path) {
  return !path.empty() && path.back() == '\\' ? path : path + '\\';
}

}  // namespace driftmark
