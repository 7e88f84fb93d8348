// An unreadable folder is never reported as deleted or emptied: a folder that could be read
// when the snapshot was taken and cannot be read now hides its files from both walks, and
// none of them is listed as deleted, nor as new; the report names it as not read, or not
// entered.
// What can still be told through it is.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/folder.h"
#include "report/closing_part.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_record_file.h"
#include "support/case_names.h"
#include "support/drive_scene.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::Join;
using testing::Lines;
using testing::Section;
using testing::UnreadFoldersPart;

// Drive C: holds the folder that will be unreadable, locked\ (a.txt, inner\b.txt), and an
// ordinary folder with a file that changes, open\changed.txt.
class UnreadableFolderScene : public DriveScene {
 public:
  UnreadableFolderScene() {
    Put("locked/a.txt", "a");
    Put("locked/inner/b.txt", "b");
    Put("open/changed.txt", "c");
    snapshot = TakeSnapshotOfC();
    storedA = *platform.LookupFile("C:\\locked\\a.txt");
    storedB = *platform.LookupFile("C:\\locked\\inner\\b.txt");
    storedChanged = *platform.LookupFile("C:\\open\\changed.txt");
  }

  // A change of each kind inside the folder, and one outside it.
  void ChangeEverywhere() {
    Put("locked/a.txt", "grown");
    std::filesystem::remove(drive.Path() + "/locked/inner/b.txt");
    Put("locked/new.txt", "n");
    Put("open/changed.txt", "grown");
  }

  Lines ChangedOutside() { return ModifiedEntry("C:\\open\\changed.txt", storedChanged); }

  std::string snapshot;
  DirectoryRecord storedA, storedB, storedChanged;
};

struct BlockedCase {
  const char* label;
  const char* blocked;  // the folder that cannot be entered now
  ChangeOptions options;
  bool lockedReadable = false;  // only a folder inside locked\ is blocked
};

class BlockedFolderTest : public ::testing::TestWithParam<BlockedCase> {};

// Through the platform layer, since the tests may run as root: nothing below the blocked
// folder can be told, so only the changes outside it are reported.
TEST_P(BlockedFolderTest, ItsFilesAreNeitherDeletedNorNew) {
  UnreadableFolderScene scene;
  scene.ChangeEverywhere();
  scene.platform.blockedFolders.insert(GetParam().blocked);
  const ChangeOptions& options = GetParam().options;
  bool lockedReadable = GetParam().lockedReadable;
  Lines expected = scene.Header(scene.snapshot);
  if (options.wantNew)
    expected = Join({expected, Section("New Files", lockedReadable ? scene.NewEntry("C:\\locked\\new.txt") : Lines{})});
  if (options.wantModified)
    expected = Join({expected, Section("Modified Files",
                                       Join({lockedReadable ? scene.ModifiedEntry("C:\\locked\\a.txt", scene.storedA) : Lines{},
                                             scene.ChangedOutside()}))});
  if (options.wantDeleted) expected = Join({expected, Section("Deleted Files/Directories")});
  // The walk for new files names it as not read; without one, the look-ups that met it do.
  if (options.wantNew) expected = Join({expected, UnreadFoldersPart({{GetParam().blocked, std::strerror(EACCES)}})});
  else expected = Join({expected, testing::FoldersNotCheckedPart({{GetParam().blocked, NotEnteredText(EACCES)}})});
  EXPECT_EQ(scene.ReportOf(scene.Find(scene.snapshot, options)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BlockedFolderTest,
    ::testing::Values(BlockedCase{"the folder, all options", "C:\\locked\\", {}},
                      BlockedCase{"the folder, deleted only", "C:\\locked\\", {false, false, true}},
                      BlockedCase{"the folder, new only", "C:\\locked\\", {true, false, false}},
                      BlockedCase{"the folder, modified and deleted", "C:\\locked\\", {false, true, true}},
                      BlockedCase{"a folder inside it", "C:\\locked\\inner\\", {}, true}),
    testing::LabelName());

// Runs work in a child process that has dropped root's privileges (as the user nobody), so
// that permissions apply to it; an unprivileged test runs it as it is. True when work
// returned without throwing.
bool RunUnprivileged(const std::function<void()>& work) {
  auto attempt = [&] {
    try {
      work();
      return true;
    } catch (...) {
      return false;
    }
  };
  if (geteuid() != 0) return attempt();
  pid_t child = fork();
  if (child == 0) {
    bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped && attempt() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ModeCase {
  const char* label;
  mode_t mode;  // of C:\locked\ when compared
  bool changesInsideCanBeTold;  // look-ups pass through it, though it cannot be listed
};

class FolderModeTest : public ::testing::TestWithParam<ModeCase> {};

// With real permissions: a folder that cannot be entered hides everything; one that can be
// passed through but not listed still answers look-ups, so its files are compared and a file
// gone from it is deleted, but none is new; one that can be listed but not passed through
// tells nothing of its files.
TEST_P(FolderModeTest, ReportsOnlyWhatCanBeTold) {
  UnreadableFolderScene scene;
  scene.ChangeEverywhere();
  for (const std::string& folder : {scene.drive.Path(), scene.work.Path()}) ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  std::string reports = scene.work.MakeFolder("Reports");
  ASSERT_EQ(chmod(reports.c_str(), 0777), 0);
  ASSERT_EQ(chmod((scene.drive.Path() + "/locked").c_str(), GetParam().mode), 0);

  ASSERT_TRUE(RunUnprivileged([&] { scene.Find(scene.snapshot); }));

  std::string reportPath = "D:\\Reports\\" + testing::ListingOrder(reports).at(0);
  Lines modified = scene.ChangedOutside();
  Lines deleted;
  if (GetParam().changesInsideCanBeTold) {
    ASSERT_EQ(chmod((scene.drive.Path() + "/locked").c_str(), 0755), 0);
    modified = Join({scene.ModifiedEntry("C:\\locked\\a.txt", scene.storedA), modified});
    deleted = scene.DeletedEntry("C:\\locked\\inner\\b.txt", scene.storedB);
  }
  EXPECT_EQ(scene.LinesOf(reportPath), Join({scene.Header(scene.snapshot), Section("New Files"),
                                             Section("Modified Files", modified),
                                             Section("Deleted Files/Directories", deleted),
                                             UnreadFoldersPart({{"C:\\locked\\", std::strerror(EACCES)}})}));
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderModeTest,
                         ::testing::Values(ModeCase{"no access", 0000, false},
                                           ModeCase{"passed through not listed", 0111, true},
                                           ModeCase{"listed not passed through", 0444, false}),
                         testing::LabelName());

// With real permissions, a snapshot taken by a user who may not read two folders: one closed
// to him (---) and one he may list but not pass through (r--). Both are recorded as not read,
// with the reason, never as empty folders; once they can be read, a comparison lists nothing
// of theirs as new, and names them as not checked.
TEST(UnreadableAtTheSnapshot, IsRecordedAsNotReadAndNothingOfItIsNewLater) {
  DriveScene scene;
  scene.Put("closed/a.txt", "a");
  scene.Put("closed/inner/b.txt", "b");
  scene.Put("listed/c.txt", "c");
  scene.Put("open/d.txt", "d");
  std::string snapshots = scene.work.MakeFolder("Snapshots");
  for (const std::string& folder : {scene.drive.Path(), scene.work.Path()}) ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(snapshots.c_str(), 0777), 0);
  ASSERT_EQ(chmod((scene.drive.Path() + "/closed").c_str(), 0000), 0);
  ASSERT_EQ(chmod((scene.drive.Path() + "/listed").c_str(), 0444), 0);

  ASSERT_TRUE(RunUnprivileged([&] {
    testing::RecordingHost host;
    TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\");
    if (host.statuses.back() != "Finished scanning: C:\\ [4 folders, 1 files] - 2 folders could not be read fully")
      throw std::runtime_error(host.statuses.back());
  })) << "the status does not count the folders not read";
  for (const char* folder : {"/closed", "/listed"}) ASSERT_EQ(chmod((scene.drive.Path() + folder).c_str(), 0755), 0);

  std::vector<std::string> written = testing::ListingOrder(snapshots);
  auto named = std::find_if(written.begin(), written.end(), [](const std::string& name) { return name.ends_with(".txt"); });
  ASSERT_NE(named, written.end());
  std::string snapshot = "D:\\Snapshots\\" + *named;
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene.platform, snapshot);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->notReadFully,
            (std::vector<FolderNotReadFully>{{"C:\\listed\\", EACCES}, {"C:\\closed\\", EACCES}}));
  Lines recordLines = scene.LinesOf(RecordPathOf(snapshot));
  EXPECT_NE(std::find(recordLines.begin(), recordLines.end(), "Not read fully: 13 C:\\closed\\"), recordLines.end());

  FindChangesOutcome found = scene.Find(snapshot);
  EXPECT_EQ(scene.ReportOf(found),
            Join({scene.Header(snapshot), Section("New Files"), Section("Modified Files"),
                  Section("Deleted Files/Directories"),
                  testing::FoldersNotCheckedPart({{"C:\\listed\\", NotReadFullyBySnapshotText(EACCES)},
                                                  {"C:\\closed\\", NotReadFullyBySnapshotText(EACCES)}})}));
  EXPECT_EQ(found.FoldersNotChecked(), 2u);
}

// Whether a listing gives its names and then its end, not a failure, and stays at its end.
bool ListsToItsEnd(Folder& folder) {
  std::string name;
  Result<ListingStep> step = folder.NextName(name);
  while (step && *step == ListingStep::kName) step = folder.NextName(name);
  if (!step || *step != ListingStep::kEnd) return false;
  Result<ListingStep> again = folder.NextName(name);
  return again && *again == ListingStep::kEnd;
}

// Whether the first step of a listing fails, for want of permission.
bool ListingIsRefused(Folder& folder) {
  std::string name;
  Result<ListingStep> step = folder.NextName(name);
  return !step && step.Error().number == EACCES;
}

// With real permissions: a folder that can be passed through but not listed says that its
// listing failed, and why, where a folder that is listed says that its listing ended; what
// lies in it still answers a look-up.
TEST(FolderListing, TellsItsEndFromItsFailure) {
  UnreadableFolderScene scene;
  ASSERT_EQ(chmod(scene.drive.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((scene.drive.Path() + "/locked").c_str(), 0111), 0);
  EXPECT_TRUE(RunUnprivileged([&] {
    Result<std::unique_ptr<Folder>> open = scene.platform.OpenFolder("C:\\open\\");
    Result<std::unique_ptr<Folder>> locked = scene.platform.OpenFolder("C:\\locked\\");
    DirectoryRecord record;
    if (!open || !ListsToItsEnd(**open) || !locked || !ListingIsRefused(**locked) ||
        (*locked)->Lookup("a.txt", record) != LookupStatus::kFound)
      throw std::runtime_error("the listings are not told apart");
  })) << "a listing that ended, or one that was refused, was taken for the other";
}

}  // namespace
}  // namespace driftmark
