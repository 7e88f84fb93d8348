#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace driftmark::bench {

// A folder of the generated tree. Parents come before their subfolders.
struct PlannedFolder {
  std::uint32_t parent = 0;  // the root is its own parent
  int depth = 0;             // 0 for the root
  std::string relativePath;  // below the tree's root, '/'-separated; empty for the root
  bool gone = false;         // deleted by the change set
};

struct PlannedFile {
  std::uint32_t folder = 0;
  std::string name;
  std::uint64_t size = 0;
  std::int64_t lastWriteMs = 0;  // ms since the epoch
  bool gone = false;             // deleted, or renamed away, by the change set
};

// What the tree holds; the change set keeps it up to date, so it always describes the disk.
struct TreePlan {
  std::vector<PlannedFolder> folders;
  std::vector<PlannedFile> files;
};

// How the files are spread over the folders. Both shapes share the rest: folders up to 8 deep,
// names of varied length and case with blanks, dots and some UTF-8, sizes from 0 bytes to 4 MiB.
enum class TreeShape {
  kWide,          // about 12 files a folder by lognormal weights, and a few folders of 10,000
  kSmallFolders,  // about 10 files a folder, heavy-tailed (the largest some thousands at a
                  // million files), a fifth of the folders without files, and case twins
};

// The shape's name on the command line: "wide" or "small-folders".
const char* ShapeName(TreeShape shape);
std::optional<TreeShape> ShapeNamed(const std::string& name);

// A tree of fileCount files in the given shape that looks like a real disk. The same seed
// gives the same tree.
TreePlan PlanTree(std::size_t fileCount, std::uint64_t seed, TreeShape shape);

// "B:\" + the path with backslashes, and a trailing backslash for a folder.
std::string ProgramFolderPath(char letter, const PlannedFolder& folder);
std::string ProgramFilePath(char letter, const TreePlan& plan, const PlannedFile& file);

// The bytes of every present folder and file path in program form: what an index of the
// tree must hold at the least.
std::uint64_t PathBytes(const TreePlan& plan);

}  // namespace driftmark::bench
