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
constexpr std::size_t kBigFolderFiles = 10000;
// Share of the folders below depth 1 that lie at depths 2 to 8.
constexpr std::array<double, kMaxDepth - 1> kDepthShares = {0.04, 0.10, 0.18, 0.24, 0.20, 0.14, 0.10};
constexpr std::int64_t kFirstTimeMs = 1388534400000;  // 2014-01-01
constexpr std::int64_t kTimeSpanMs = 10ll * 365 * 24 * 3600 * 1000;
constexpr std::int64_t kFolderTimeSpreadMs = 60ll * 24 * 3600 * 1000;

struct ShapeRules {
  std::size_t filesPerFolder;  // on average, over all folders
  bool bigFolders;             // a few folders of 10,000 files
  double emptyShare;           // of the folders, those without files
  double spread;               // of the lognormal weights that share out the files
  bool evenTail;               // weights at evenly spaced quantiles rather than drawn one by one
  double caseTwinShare;        // of the files, those followed by a twin in other case
};

// Drawn weights put the largest folder anywhere from one to several per cent of the files
// from seed to seed; quantiles give the small folders' largest about 3,000 files at a million
// files, on every seed.
constexpr ShapeRules kWideRules{12, true, 0.0, 1.5, false, 0.0};
constexpr ShapeRules kSmallFolderRules{10, false, 0.2, 1.55, true, 0.01};

const ShapeRules& RulesOf(TreeShape shape) { return shape == TreeShape::kWide ? kWideRules : kSmallFolderRules; }

// No number is drawn for a share of zero, so that a shape without the feature gets the same
// tree from a seed as before the feature existed.
bool Drawn(Random& random, double share) { return share > 0 && random.Chance(share); }

// Standard normal numbers by the Box-Muller transform.
std::vector<double> DrawnGaussians(std::size_t count, Random& random) {
  std::vector<double> gaussians(count);
  for (double& gaussian : gaussians)
    gaussian = std::sqrt(-2.0 * std::log(1.0 - random.Unit())) * std::cos(6.283185307179586 * random.Unit());
  return gaussians;
}

// x with P(Z < x) = p for a standard normal Z, by bisection: short, and exact enough here.
double NormalQuantile(double p) {
  double low = -10, high = 10;
  for (int step = 0; step < 60; ++step) {
    double middle = (low + high) / 2;
    (0.5 * std::erfc(-middle / std::sqrt(2.0)) < p ? low : high) = middle;
  }
  return (low + high) / 2;
}

// The standard normal's quantiles at (k + 1/2) / count, in random order.
std::vector<double> EvenGaussians(std::size_t count, Random& random) {
  std::vector<double> gaussians(count);
  for (std::size_t k = 0; k < count; ++k)
    gaussians[k] = NormalQuantile((static_cast<double>(k) + 0.5) / static_cast<double>(count));
  for (std::size_t i = count; i > 1; --i) std::swap(gaussians[i - 1], gaussians[random.Below(i)]);
  return gaussians;
}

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

// A few folders of 10,000 files where the shape has them, some without files where it has
// those; the others share the rest by lognormal weights. Where some folders are left without
// files, each of the others holds at least one, so that the share of empty ones is the rule's.
// The root always takes its share: a tree of a few files has a place for them.
std::vector<std::size_t> FilesPerFolder(const TreePlan& plan, std::size_t fileCount, const ShapeRules& rules,
                                        Random& random) {
  std::size_t folderCount = plan.folders.size();
  std::vector<std::size_t> counts(folderCount, 0);
  std::size_t bigFolders = rules.bigFolders ? std::min(fileCount / 40000, 2 + fileCount / 250000) : 0;
  std::vector<bool> takesNoShare(folderCount, false);  // big, or without files
  for (std::size_t placed = 0; placed < bigFolders && folderCount > 1;) {
    std::size_t folder = 1 + random.Below(folderCount - 1);
    if (takesNoShare[folder] || plan.folders[folder].depth < 2) continue;
    takesNoShare[folder] = true;
    counts[folder] = kBigFolderFiles;
    ++placed;
  }
  std::vector<std::size_t> sharing;
  for (std::size_t i = 0; i < folderCount; ++i) {
    if (!takesNoShare[i] && i > 0 && Drawn(random, rules.emptyShare)) takesNoShare[i] = true;
    if (!takesNoShare[i]) sharing.push_back(i);
  }
  std::vector<double> weights =
      rules.evenTail ? EvenGaussians(sharing.size(), random) : DrawnGaussians(sharing.size(), random);
  double weightSum = 0;
  for (double& weight : weights) {
    weight = std::exp(rules.spread * weight);
    weightSum += weight;
  }
  std::size_t rest = fileCount - bigFolders * kBigFolderFiles;
  std::size_t least = rules.emptyShare > 0 && rest >= sharing.size() ? 1 : 0;
  std::size_t shared = rest - least * sharing.size();
  std::size_t given = 0;
  for (std::size_t k = 0; k < sharing.size(); ++k) {
    counts[sharing[k]] = least + static_cast<std::size_t>(weights[k] / weightSum * static_cast<double>(shared));
    given += counts[sharing[k]];
  }
  while (given < rest) {
    std::size_t folder = random.Below(folderCount);
    if (takesNoShare[folder]) continue;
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

TreePlan PlanTree(std::size_t fileCount, std::uint64_t seed, TreeShape shape) {
  const ShapeRules& rules = RulesOf(shape);
  Random random(seed);
  TreePlan plan;
  std::vector<std::unordered_set<std::string>> taken;
  PlanFolders(plan, std::max<std::size_t>(1, fileCount / rules.filesPerFolder), random, taken);
  std::vector<std::size_t> counts = FilesPerFolder(plan, fileCount, rules, random);
  plan.files.reserve(fileCount);
  for (std::uint32_t folder = 0; folder < plan.folders.size(); ++folder) {
    // Files of one folder were mostly written around one time, as on a real disk.
    std::int64_t folderTime = kFirstTimeMs + static_cast<std::int64_t>(random.Unit() * kTimeSpanMs);
    std::string twinnable;  // the last name if made new: a twin of a twin would be a third of a kind
    for (std::size_t i = 0; i < counts[folder]; ++i) {
      std::string twin = !twinnable.empty() && Drawn(random, rules.caseTwinShare) ? CaseTwin(twinnable) : "";
      std::string name = twin.empty() ? UniqueName(random, taken[folder], MakeFileName) : twin;
      twinnable = twin.empty() ? name : "";
      std::int64_t lastWrite = folderTime + static_cast<std::int64_t>(random.Unit() * kFolderTimeSpreadMs);
      plan.files.push_back({folder, std::move(name), PlannedSize(random), lastWrite, false});
    }
    std::unordered_set<std::string>().swap(taken[folder]);
  }
  return plan;
}

const char* ShapeName(TreeShape shape) { return shape == TreeShape::kWide ? "wide" : "small-folders"; }

std::optional<TreeShape> ShapeNamed(const std::string& name) {
  for (TreeShape shape : {TreeShape::kWide, TreeShape::kSmallFolders})
    if (name == ShapeName(shape)) return shape;
  return std::nullopt;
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
