#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace driftmark {

// A program path such as C:\a\b\ taken apart.
struct ProgramPathParts {
  char letter = 0;
  std::vector<std::string> names;  // the pieces after the root, none empty
  bool trailingSeparator = false;  // the path ended with a backslash after a name
};

// Whether a piece of a path names an entry of its folder: not "." or "..", no host separator.
bool IsPlainName(std::string_view name);

// Whether a path starts with a drive root: "X:\" with an upper- or lower-case letter.
bool StartsWithDriveRoot(std::string_view path);

// The pieces of a path between its separators, empty ones left out: views into path, put
// into pieces, whose buffer serves again.
void SplitPieces(std::string_view path, char separator, std::vector<std::string_view>& pieces);

// Null when the path does not start with a drive root, or when a piece of it is no plain name.
std::optional<ProgramPathParts> SplitProgramPath(const std::string& path);

// The folder that holds a path's last piece, with its trailing backslash.
std::string FolderOf(const std::string& path);
// The last piece of a path.
std::string NameOf(const std::string& path);
// A folder path without its trailing backslash, but for a drive root.
std::string WithoutTrailingSeparator(const std::string& path);
// A folder path with a trailing backslash.
std::string WithTrailingSeparator(const std::string& path);

}  // namespace driftmark
