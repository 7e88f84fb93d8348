#include "tree_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "random.h"
#include "tree_names.h"

namespace driftmark::bench {
namespace {

constexpr int kMaxDepth = 8;
constexpr std::size_t kFilesPerFolder = 12;
constexpr std::size_t kBigFolderFiles = 10000;
// Share of the folders below depth 1 that lie at depths 2 to 8.
constexpr std::array<double, kMaxDepth - 1> kDepthShares = {0.04, 0.10, 0.18, 0.24, 0.20, 0.14, 0.10};
constexpr std::int64_t kFirstTimeMs = 1388534400000;  // 2014-01-01
constexpr std::int64_t kTimeSpanMs = 10ll * 365 * 24 * 3600 * 1000;
constexpr std::int64_t kFolderTimeSpreadMs = 60ll * 24 * 3600 * 1000;

// A name not yet taken in the folder, case folded; taken records it.
template <typename MakeName>
std::string UniqueName(Random& random, std::unordered_set<std::string>& taken, MakeName makeName) {
  for (;;) {
    std::string name = makeName(random);
    if (taken.insert(FoldedCase(name)).second) return name;
  }
}

// Folder counts per depth: a narrow top, most folders four to six deep.
std::vector<std::size_t> FoldersPerDepth(std::size_t folderCount) {
  std::vector<std::size_t> counts(kMaxDepth + 1, 0);
  counts[0] = 1;
  std::size_t left = folderCount - 1;
  counts[1] = std::min(left, 10 + folderCount / 5000);
  left -= counts[1];
  std::size_t given = 0;
  for (int depth = 2; depth <= kMaxDepth; ++depth) {
    counts[depth] = static_cast<std::size_t>(static_cast<double>(left) * kDepthShares[depth - 2]);
    given += counts[depth];
  }
  counts[4] += left - given;
  return counts;
}

// Parents are picked with a skew, so that some folders hold many subfolders and most few.
void PlanFolders(TreePlan& plan, std::size_t folderCount, Random& random,
                 std::vector<std::unordered_set<std::string>>& taken) {
  plan.folders.push_back({0, 0, "", false});
  taken.emplace_back();
  std::vector<std::uint32_t> previousDepth = {0};
  std::vector<std::size_t> perDepth = FoldersPerDepth(folderCount);
  for (int depth = 1; depth <= kMaxDepth && !previousDepth.empty(); ++depth) {
    std::vector<std::uint32_t> thisDepth;
    for (std::size_t i = 0; i < perDepth[depth]; ++i) {
      double draw = random.Unit();
      auto parent = previousDepth[static_cast<std::size_t>(draw * draw * static_cast<double>(previousDepth.size()))];
      std::string name = UniqueName(random, taken[parent], MakeFolderName);
      const std::string& parentPath = plan.folders[parent].relativePath;
      thisDepth.push_back(static_cast<std::uint32_t>(plan.folders.size()));
      plan.folders.push_back({parent, depth, parentPath.empty() ? name : parentPath + "/" + name, false});
      taken.emplace_back();
    }
    previousDepth = std::move(thisDepth);
  }
}

// A few folders of 10,000 files; the others share the rest by lognormal weights.
std::vector<std::size_t> FilesPerFolder(const TreePlan& plan, std::size_t fileCount, Random& random) {
  std::size_t folderCount = plan.folders.size();
  std::vector<std::size_t> counts(folderCount, 0);
  std::size_t bigFolders = std::min(fileCount / 40000, 2 + fileCount / 250000);
  std::vector<bool> isBig(folderCount, false);
  for (std::size_t placed = 0; placed < bigFolders && folderCount > 1;) {
    std::size_t folder = 1 + random.Below(folderCount - 1);
    if (isBig[folder] || plan.folders[folder].depth < 2) continue;
    isBig[folder] = true;
    counts[folder] = kBigFolderFiles;
    ++placed;
  }
  std::size_t rest = fileCount - bigFolders * kBigFolderFiles;
  std::vector<double> weights(folderCount, 0.0);
  double weightSum = 0;
  for (std::size_t i = 0; i < folderCount; ++i) {
    if (isBig[i]) continue;
    double gaussian = std::sqrt(-2.0 * std::log(1.0 - random.Unit())) * std::cos(6.283185307179586 * random.Unit());
    weights[i] = std::exp(1.5 * gaussian);
    weightSum += weights[i];
  }
  std::size_t given = 0;
  for (std::size_t i = 0; i < folderCount; ++i) {
    counts[i] += isBig[i] ? 0 : static_cast<std::size_t>(weights[i] / weightSum * static_cast<double>(rest));
    given += isBig[i] ? 0 : counts[i];
  }
  while (given < rest) {
    std::size_t folder = random.Below(folderCount);
    if (isBig[folder]) continue;
    ++counts[folder];
    ++given;
  }
  return counts;
}

std::uint64_t PlannedSize(Random& random) {
  if (random.Chance(0.08)) return 0;
  return static_cast<std::uint64_t>(std::exp2(random.Unit() * 22.0));
}

}  // namespace

TreePlan PlanTree(std::size_t fileCount, std::uint64_t seed) {
  Random random(seed);
  TreePlan plan;
  std::vector<std::unordered_set<std::string>> taken;
  PlanFolders(plan, std::max<std::size_t>(1, fileCount / kFilesPerFolder), random, taken);
  std::vector<std::size_t> counts = FilesPerFolder(plan, fileCount, random);
  plan.files.reserve(fileCount);
  for (std::uint32_t folder = 0; folder < plan.folders.size(); ++folder) {
    // Files of one folder were mostly written around one time, as on a real disk.
    std::int64_t folderTime = kFirstTimeMs + static_cast<std::int64_t>(random.Unit() * kTimeSpanMs);
    for (std::size_t i = 0; i < counts[folder]; ++i) {
      std::string name = UniqueName(random, taken[folder], MakeFileName);
      std::int64_t lastWrite = folderTime + static_cast<std::int64_t>(random.Unit() * kFolderTimeSpreadMs);
      plan.files.push_back({folder, std::move(name), PlannedSize(random), lastWrite, false});
    }
    std::unordered_set<std::string>().swap(taken[folder]);
  }
  return plan;
}

std::string ProgramFolderPath(char letter, const PlannedFolder& folder) {
  std::string path = std::string(1, letter) + ":\\" + folder.relativePath;
  std::replace(path.begin() + 3, path.end(), '/', '\\');
  if (!folder.relativePath.empty()) path += '\\';
  return path;
}

std::string ProgramFilePath(char letter, const TreePlan& plan, const PlannedFile& file) {
  return ProgramFolderPath(letter, plan.folders[file.folder]) + file.name;
}

std::uint64_t PathBytes(const TreePlan& plan) {
  std::vector<std::uint64_t> folderBytes(plan.folders.size(), 0);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < plan.folders.size(); ++i) {
    const PlannedFolder& folder = plan.folders[i];
    folderBytes[i] = 3 + folder.relativePath.size() + (folder.relativePath.empty() ? 0 : 1);
    if (!folder.gone) total += folderBytes[i];
  }
  for (const PlannedFile& file : plan.files)
    if (!file.gone) total += folderBytes[file.folder] + file.name.size();
  return total;
}

}  // namespace driftmark::bench
