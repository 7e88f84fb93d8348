/*
 * Alters a generated tree on disk and keeps two records in step with it: the plan, and the list of
 * paths a report must show. Whole folders go first, then the surviving files are shuffled once and
 * dealt out in separate groups, one per kind of change, and new files and folders come last.
 * Entries that disappear are marked gone and stay in the plan, so indices into it remain valid
 * throughout. One seeded generator makes the choices, so reordering the steps changes which paths
 * are picked.
 */
#include "change_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "random.h"
#include "tree_writer.h"

namespace driftmark::bench {
namespace {

constexpr std::size_t kAppendedBytes = 64;

// The root's relative path is empty; returning the root alone avoids a trailing slash.
std::string HostFolderPath(const std::string& root, const PlannedFolder& folder) {
  return folder.relativePath.empty() ? root : root + "/" + folder.relativePath;
}

std::string HostFilePath(const std::string& root, const TreePlan& plan, const PlannedFile& file) {
  return HostFolderPath(root, plan.folders[file.folder]) + "/" + file.name;
}

// Wall clock in whole milliseconds: 12 s and 345678901 ns give 12345.
std::int64_t NowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Files held by each folder and all its subfolders.
std::vector<std::size_t> SubtreeFileCounts(const TreePlan& plan) {
  std::vector<std::size_t> counts(plan.folders.size(), 0);
  for (const PlannedFile& file : plan.files) ++counts[file.folder];
  // Runs backwards because a parent's index is lower than its subfolders', so a count is complete
  // before it is passed up. With folder 2 inside 1 inside 0, holding 3, 2 and 1 files, the counts
  // become 3, 5 and 6.
  for (std::size_t i = plan.folders.size(); i-- > 1;) counts[plan.folders[i].parent] += counts[i];
  return counts;
}

// A folder counts as inside itself, which also keeps the same folder from being picked twice.
// Folder 0 is the root and ends the climb, so it contains everything.
bool IsInside(const TreePlan& plan, std::uint32_t folder, std::uint32_t ancestor) {
  for (; folder != 0; folder = plan.folders[folder].parent)
    if (folder == ancestor) return true;
  return ancestor == 0;
}

// Two folders of moderate size, neither inside the other.
std::vector<std::uint32_t> PickFoldersToDelete(const TreePlan& plan, Random& random) {
  std::vector<std::size_t> subtreeFiles = SubtreeFileCounts(plan);
  // For 100000 files the subtree must hold 5 to 200 files; for 1000000, 50 to 2000.
  std::size_t fewest = std::max<std::size_t>(5, plan.files.size() / 20000);
  std::size_t most = std::max<std::size_t>(50, plan.files.size() / 500);
  std::vector<std::uint32_t> picked;
  // Needs at least two folders besides the root, which the 1 + below keeps out of the draw. If the
  // attempts run out, fewer than two are returned.
  for (int attempt = 0; attempt < 100000 && picked.size() < 2 && plan.folders.size() > 2; ++attempt) {
    auto folder = static_cast<std::uint32_t>(1 + random.Below(plan.folders.size() - 1));
    // After attempt 50000 the depth and size limits are dropped, so that a small or shallow tree
    // can still lose folders.
    bool fits = (attempt > 50000 || (plan.folders[folder].depth >= 3 && subtreeFiles[folder] >= fewest &&
                                     subtreeFiles[folder] <= most));
    bool apart = std::none_of(picked.begin(), picked.end(), [&](std::uint32_t other) {
      return IsInside(plan, folder, other) || IsInside(plan, other, folder);
    });
    if (fits && apart) picked.push_back(folder);
  }
  return picked;
}

class ChangeMaker {
 public:
  ChangeMaker(TreePlan& plan, const std::string& root, std::uint64_t seed, char letter)
      : plan_(plan), root_(root), random_(seed ^ 0x6368616E676573ull), letter_(letter) {}

  ChangeSet Apply() {
    // Taken before anything is deleted, so the shares below are of the original tree: 100000 files
    // give 1000 touched, 500 appended to, 200 read-only, 500 deleted and 200 renamed.
    std::size_t fileCount = plan_.files.size();
    std::size_t deletedFolders = DeleteFolders();
    std::vector<std::size_t> present = Shuffled(PresentFiles());
    std::size_t next = 0;
    // Hands out the next slice of the shuffled list, cut short when the list runs out. Slices
    // never overlap, so no file gets two changes and two entries in the expected report.
    auto take = [&](std::size_t count) {
      count = std::min(count, present.size() - next);
      std::vector<std::size_t> taken(present.begin() + next, present.begin() + next + count);
      next += count;
      return taken;
    };
    std::vector<std::size_t> touched = take(fileCount / 100), appended = take(fileCount / 200),
                             readOnly = take(fileCount / 500), deleted = take(fileCount / 200),
                             renamed = take(fileCount / 500);
    for (std::size_t file : touched) Touch(file);
    for (std::size_t file : appended) AppendTo(file);
    for (std::size_t file : readOnly) MakeReadOnly(file);
    for (std::size_t file : deleted) Delete(file);
    for (std::size_t file : renamed) Rename(file);
    // Listed once, before any folder is added, so neither new folder ends up inside the other. The
    // root is never marked gone, so the list is not empty.
    std::vector<std::uint32_t> folders = PresentFolders();
    std::size_t newFiles = std::max<std::size_t>(1, fileCount / 100);
    for (std::size_t i = 0; i < newFiles; ++i) AddFile(folders[random_.Below(folders.size())]);
    std::size_t filesPerNewFolder = std::max<std::size_t>(3, fileCount / 10000);
    for (int i = 0; i < 2; ++i) AddFolder(folders[random_.Below(folders.size())], filesPerNewFolder);
    ChangeSet changes;
    changes.summary = std::to_string(touched.size()) + " touched, " + std::to_string(appended.size()) +
                      " appended to, " + std::to_string(readOnly.size()) + " chmod u-w, " +
                      std::to_string(deleted.size()) + " deleted, " + std::to_string(renamed.size()) +
                      " renamed, " + std::to_string(newFiles) + " new; " + std::to_string(deletedFolders) +
                      " folders deleted (" + std::to_string(deletedInFolders_) + " folders and files), 2 new folders (" +
                      std::to_string(addedInFolders_) + " folders and files)";
    // Empties the member, so Apply is good for one call per object.
    changes.expected = std::move(expected_);
    return changes;
  }

 private:
  // Each folder and file of a removed subtree gets its own expected entry, not just the subtree's
  // top. Files are marked after the folders because they take their state from them.
  std::size_t DeleteFolders() {
    std::vector<std::uint32_t> doomed = PickFoldersToDelete(plan_, random_);
    for (std::uint32_t folder : doomed) RemoveTree(HostFolderPath(root_, plan_.folders[folder]));
    // Parents come before their subfolders, so one pass marks whole subtrees.
    for (std::uint32_t i = 1; i < plan_.folders.size(); ++i) {
      PlannedFolder& folder = plan_.folders[i];
      folder.gone = plan_.folders[folder.parent].gone || std::count(doomed.begin(), doomed.end(), i) > 0;
      if (folder.gone) {
        expected_.deleted.push_back(ProgramFolderPath(letter_, folder));
        ++deletedInFolders_;
      }
    }
    for (PlannedFile& file : plan_.files) {
      if (!plan_.folders[file.folder].gone) continue;
      file.gone = true;
      expected_.deleted.push_back(ProgramFilePath(letter_, plan_, file));
      ++deletedInFolders_;
    }
    return doomed.size();
  }

  std::vector<std::size_t> PresentFiles() const {
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < plan_.files.size(); ++i)
      if (!plan_.files[i].gone) present.push_back(i);
    return present;
  }

  std::vector<std::uint32_t> PresentFolders() const {
    std::vector<std::uint32_t> present;
    for (std::uint32_t i = 0; i < plan_.folders.size(); ++i)
      if (!plan_.folders[i].gone) present.push_back(i);
    return present;
  }

  std::vector<std::size_t> Shuffled(std::vector<std::size_t> items) {
    // Fisher-Yates from the back: position i - 1 swaps with one at or before it, then stays fixed.
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random_.Below(i)]);
    return items;
  }

  void Touch(std::size_t index) {
    PlannedFile& file = plan_.files[index];
    std::string path = HostFilePath(root_, plan_, file);
    // Null times set the last write to now and leave the content and size alone.
    if (utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) ThrowSystemError(path);
    file.lastWriteMs = NowMs();
    expected_.modified.push_back(ProgramFilePath(letter_, plan_, file));
  }

  void AppendTo(std::size_t index) {
    PlannedFile& file = plan_.files[index];
    std::string path = HostFilePath(root_, plan_, file);
    int descriptor = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::string bytes(kAppendedBytes, 'x');
    // A short write counts as failure, since the size recorded below assumes that all the bytes
    // arrived.
    bool appended = descriptor >= 0 && write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (descriptor >= 0) close(descriptor);
    if (!appended) ThrowSystemError(path);
    file.size += kAppendedBytes;
    file.lastWriteMs = NowMs();
    expected_.modified.push_back(ProgramFilePath(letter_, plan_, file));
  }

  void MakeReadOnly(std::size_t index) {
    PlannedFile& file = plan_.files[index];
    std::string path = HostFilePath(root_, plan_, file);
    // Only the mode changes, so the plan's size and last write stay as they are.
    if (chmod(path.c_str(), 0444) != 0) ThrowSystemError(path);
    expected_.modified.push_back(ProgramFilePath(letter_, plan_, file));
  }

  void Delete(std::size_t index) {
    PlannedFile& file = plan_.files[index];
    std::string path = HostFilePath(root_, plan_, file);
    if (unlink(path.c_str()) != 0) ThrowSystemError(path);
    file.gone = true;
    expected_.deleted.push_back(ProgramFilePath(letter_, plan_, file));
  }

  // No generated name starts with "renamed" or "added", so these names are new in any folder.
  void Rename(std::size_t index) {
    // A copy, since the old entry must keep its name for the deleted path. A rename is expected as
    // one deletion and one addition.
    PlannedFile renamed = plan_.files[index];
    renamed.name = "renamed " + std::to_string(++nameCounter_) + " " + renamed.name;
    std::string from = HostFilePath(root_, plan_, plan_.files[index]);
    std::string to = HostFilePath(root_, plan_, renamed);
    // Fails if the target exists, instead of silently replacing a file the plan still lists.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) ThrowSystemError(from);
    plan_.files[index].gone = true;
    expected_.deleted.push_back(ProgramFilePath(letter_, plan_, plan_.files[index]));
    expected_.added.push_back(ProgramFilePath(letter_, plan_, renamed));
    plan_.files.push_back(std::move(renamed));
  }

  void AddFile(std::uint32_t folder) {
    PlannedFile file{folder, "added " + std::to_string(++nameCounter_) + ".dat", random_.Below(1 << 20), NowMs(), false};
    std::string folderPath = HostFolderPath(root_, plan_.folders[folder]);
    int descriptor = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) ThrowSystemError(folderPath);
    WriteSparseFile(descriptor, file.name, file.size, file.lastWriteMs, folderPath + "/" + file.name);
    close(descriptor);
    expected_.added.push_back(ProgramFilePath(letter_, plan_, file));
    // Moved last, because the expected path above still needs the name.
    plan_.files.push_back(std::move(file));
  }

  // A new folder with files, and a subfolder with half as many.
  void AddFolder(std::uint32_t parent, std::size_t fileCount) {
    std::uint32_t folder = MakeFolder(parent, "added folder " + std::to_string(++nameCounter_));
    for (std::size_t i = 0; i < fileCount; ++i) AddFile(folder);
    std::uint32_t inner = MakeFolder(folder, "inner");
    for (std::size_t i = 0; i < fileCount / 2; ++i) AddFile(inner);
    // The two folders count too: a fileCount of 10 adds 2 + 10 + 5 = 17.
    addedInFolders_ += 2 + fileCount + fileCount / 2;
  }

  std::uint32_t MakeFolder(std::uint32_t parent, const std::string& name) {
    const PlannedFolder& above = plan_.folders[parent];
    PlannedFolder folder{parent, above.depth + 1, above.relativePath.empty() ? name : above.relativePath + "/" + name,
                         false};
    std::string path = HostFolderPath(root_, folder);
    if (mkdir(path.c_str(), 0755) != 0) ThrowSystemError(path);
    expected_.added.push_back(ProgramFolderPath(letter_, folder));
    // Appending keeps parents ahead of their subfolders in the plan. It may also move the vector's
    // storage, so the reference to the parent must not be used after this.
    plan_.folders.push_back(std::move(folder));
    return static_cast<std::uint32_t>(plan_.folders.size() - 1);
  }

  TreePlan& plan_;
  const std::string& root_;
  Random random_;
  char letter_;
  ExpectedEntries expected_;
  std::size_t nameCounter_ = 0;
  std::size_t deletedInFolders_ = 0;
  std::size_t addedInFolders_ = 0;
};

}  // namespace

// Changes the caller's plan in place, so that it describes the changed tree afterwards. An error
// midway leaves the tree and plan partly changed.
ChangeSet ApplyChangeSet(TreePlan& plan, const std::string& root, std::uint64_t seed, char letter) {
  return ChangeMaker(plan, root, seed, letter).Apply();
}

}  // namespace driftmark::bench
