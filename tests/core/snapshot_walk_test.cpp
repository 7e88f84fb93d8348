/*
 * Checks what TakeSnapshot writes, reports and leaves behind when it walks a drive. The fixture
 * puts one temporary folder under C as the tree and another under D for the snapshots; the test
 * platform supplies disk space and failures, and the recording host keeps statuses and bar
 * positions and can ask for a stop. A test builds the tree, calls Take, and compares the snapshot
 * with lines put together from the host's own files. Other tests cancel the walk, make it fail or
 * occupy the snapshot's name, and check what is left on disk.
 */
#include "scan/snapshot_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/name_mapping.h"
#include "platform/name_order.h"
#include "snapshot/details_line.h"
#include "support/case_names.h"
#include "support/expect_io_error.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::AllocatedBytes;
using testing::ExpectIoError;
using testing::ListingOrder;
using testing::ReadLines;
using testing::RecordingHost;
using testing::SetFileTimes;
using testing::TempFolder;
using testing::TestPlatform;

const char kSnapshotPath[] = "D:\\Snapshots\\Snap Of C on 1962003, 143005.txt";
const char kSnapshotName[] = "Snap Of C on 1962003, 143005.txt";
constexpr std::time_t kWritten = 1056033005;  // 2003-06-19 14:30:05 UTC
constexpr long kWrittenNanoseconds = 120999999;  // shown as 120 ms
// Numbers are unpadded, and the 120999999 ns are cut to 120 ms, not rounded to 121.
const char kWrittenText[] = " MD: 19-6-2003 MDTime: 14:30:5:120";

bool IsFolder(const std::string& hostPath) {
  // lstat does not follow links, so a link to a folder is no folder here, as in the walk itself.
  struct stat status {};
  return lstat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Drive C is the tree to walk, drive D holds the snapshots; the clock reads 19 June 2003
// 14:30:05 and drive C has 5,000,000 bytes in use.
class SnapshotWalkTest : public ::testing::Test {
 protected:
  // Dates in a snapshot are local times; a fixed zone keeps them equal to the constants on any
  // machine.
  SnapshotWalkTest() : zone_("UTC0") {
    platform.AddDrive('C', c.Path());
    platform.AddDrive('D', d.Path());
    // Free bytes come first, then the total: 10,000,000 less 5,000,000 gives the 5000000 on the
    // snapshot's first line and a bar step of 1000.
    platform.diskSpace["C:\\"] = {5'000'000, 10'000'000};
  }

  // A file of the given content whose times are fixed.
  void File(const std::string& relative, const std::string& content = "") {
    SetFileTimes(c.WriteFile(relative, content), kWritten, kWrittenNanoseconds);
  }

  // The details line of a file made by File(): its creation time is the file system's own.
  std::string Details(const std::string& relative, std::uint64_t size, const char* attributes = "[-----A---]") {
    std::string host = c.Path() + "/" + relative;
    struct statx status {};
    EXPECT_EQ(statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &status), 0) << host;
    // Some file systems keep no birth time; without one the expected creation time is the time of
    // last modification.
    const statx_timestamp& stamp = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime;
    LocalTime created = LocalTimeOf(FileTime{stamp.tv_sec} * 1000 + stamp.tv_nsec / 1000000);
    std::string line = "FS: " + std::to_string(size) + " " + attributes + " CD: ";
    AppendDate(line, created);
    line += " CDTime: ";
    AppendTime(line, created);
    return line + kWrittenText;
  }

  // The folders of drive C in walk order (relative host paths, the root first): the subfolder
  // listed last in a folder is entered next.
  // Depth first, each folder's subfolders by name and the last of them entered first,
  // whatever order the file system lists them in.
  std::vector<std::string> WalkOrder() const {
    // With A, A/A1 and B in the tree, the root pushes A/ and B/; B/ is popped first, then A/,
    // which pushes A/A1/. The result is the root, B/, A/, A/A1/. A path here is empty or ends in a
    // slash, so that a name can be added directly.
    std::vector<std::string> order;
    std::vector<std::string> stack = {""};
    while (!stack.empty()) {
      std::string folder = stack.back();
      stack.pop_back();
      order.push_back(folder);
      std::vector<std::string> subfolders;
      for (const std::string& name : ListingOrder(c.Path() + "/" + folder))
        if (IsFolder(c.Path() + "/" + folder + name)) subfolders.push_back(name);
      // Sorted by the names as the program sees them, since a mapped character may sort elsewhere
      // than the one on the host.
      std::sort(subfolders.begin(), subfolders.end(),
                [](const std::string& a, const std::string& b) { return NameLess(ProgramName(a), ProgramName(b)); });
      for (const std::string& name : subfolders) stack.push_back(folder + name + "/");
    }
    return order;
  }

  // The program path of a relative host folder of drive C.
  static std::string ProgramFolder(const std::string& relative) {
    std::string path = "C:\\";
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1)
      path += ProgramName(relative.substr(start, slash - start)) + "\\";
    return path;
  }

  std::vector<std::string> SnapshotLines() const { return ReadLines(d.Path() + "/Snapshots/" + kSnapshotName); }
  // Looks at the folder as a whole and not for one name, so a half-written file under another name
  // would count as left too.
  bool SnapshotLeft() const { return !ListingOrder(d.Path() + "/Snapshots").empty(); }

  SnapshotOutcome Take() { return TakeSnapshot(platform, host, "C:\\", "D:\\Snapshots\\"); }

  TempFolder c;
  TempFolder d;
  TestPlatform platform;
  RecordingHost host;

 private:
  testing::ZoneGuard zone_;
};

TEST_F(SnapshotWalkTest, AnEmptyRootGivesTheThreeLines) {
  SnapshotOutcome outcome = Take();

  EXPECT_EQ(outcome.path, kSnapshotPath);
  EXPECT_EQ(SnapshotLines(), (std::vector<std::string>{"5000000", "", "Directory: C:\\"}));
  // The lines alone would not show the line ends, so the bytes are compared too: CR LF stands
  // after the last line as well.
  EXPECT_EQ(testing::ReadBytes(d.Path() + "/Snapshots/" + kSnapshotName), "5000000\r\n\r\nDirectory: C:\\\r\n");
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"Currently scanning: C:\\",
                                                     "Finished scanning: C:\\ [1 folders, 0 files]"}));
  EXPECT_EQ(outcome.counts.folders, 1);
  EXPECT_EQ(outcome.counts.files, 0);
  EXPECT_FALSE(outcome.counts.cancelled);
  EXPECT_FALSE(host.stopRequested);
  EXPECT_EQ(host.rangeMinimum, 1);
  EXPECT_EQ(host.rangeMaximum, 5000);
  EXPECT_EQ(host.caption, "Driftmark [100%]");
  ASSERT_FALSE(host.positions.empty());
  // The bar goes back to its lowest position at the end, while the caption stays at 100%.
  EXPECT_EQ(host.positions.back(), 1);
}

TEST_F(SnapshotWalkTest, WritesTheWholeFileForASmallTree) {
  File("b.txt", "12345");
  File("A.txt", "123");
  File("c.TXT");
  File("A/a1.txt", "1");
  File("A/A1/.hidden", "12");
  File("B/readme.txt", "1234");
  // A line break in a name would split its line in the snapshot; the character U+F00A is expected
  // in its place.
  File("B/line\nbreak.txt", "x");

  SnapshotOutcome outcome = Take();

  std::vector<std::string> expected = {"5000000", "", "Directory: C:\\",
                                       "File: C:\\A.txt", Details("A.txt", 3),
                                       "File: C:\\b.txt", Details("b.txt", 5),
                                       "File: C:\\c.TXT", Details("c.TXT", 0)};
  std::map<std::string, std::vector<std::string>> files = {
      {"A/", {"File: C:\\A\\a1.txt", Details("A/a1.txt", 1)}},
      {"A/A1/", {"File: C:\\A\\A1\\.hidden", Details("A/A1/.hidden", 2, "[--H--A---]")}},
      {"B/",
       {"File: C:\\B\\line\xEF\x80\x8A" "break.txt", Details("B/line\nbreak.txt", 1), "File: C:\\B\\readme.txt",
        Details("B/readme.txt", 4)}},
  };
  std::vector<std::string> order = WalkOrder();
  ASSERT_EQ(order.size(), 4u);
  // Starts at 1, as the root's block stands in expected already; each later block is led by an
  // empty line.
  for (std::size_t i = 1; i < order.size(); ++i) {
    expected.push_back("");
    expected.push_back("Directory: " + ProgramFolder(order[i]));
    expected.insert(expected.end(), files[order[i]].begin(), files[order[i]].end());
  }
  EXPECT_EQ(SnapshotLines(), expected);

  // The rule itself: the root's subfolder last by name comes next, and A1 right after A.
  EXPECT_EQ(order, (std::vector<std::string>{"", "B/", "A/", "A/A1/"}));

  std::vector<std::string> statuses = {"Currently scanning: C:\\"};
  for (std::size_t i = 1; i < order.size(); ++i) statuses.push_back("Currently scanning: " + ProgramFolder(order[i]));
  // Three files in the root, one in A, one in A1 and two in B make 7.
  statuses.push_back("Finished scanning: C:\\ [4 folders, 7 files]");
  EXPECT_EQ(host.statuses, statuses);
  EXPECT_EQ(outcome.counts.folders, 4);
  EXPECT_EQ(outcome.counts.files, 7);
}

TEST_F(SnapshotWalkTest, NamesThatDifferOnlyInCaseAreBothKeptInOrder) {
  for (const char* name : {"readme.txt", "README.txt", "b.txt", "ReadMe.txt", "A.txt", "c.txt"}) File(name, "1");
  Take();
  std::vector<std::string> fileLines;
  for (const std::string& line : SnapshotLines())
    if (line.rfind("File: ", 0) == 0) fileLines.push_back(line);
  // Names that are equal but for case go by their bytes, capitals first: README, ReadMe, readme.
  EXPECT_EQ(fileLines, (std::vector<std::string>{"File: C:\\A.txt", "File: C:\\b.txt", "File: C:\\c.txt",
                                                 "File: C:\\README.txt", "File: C:\\ReadMe.txt",
                                                 "File: C:\\readme.txt"}));
  EXPECT_EQ(host.statuses.back(), "Finished scanning: C:\\ [1 folders, 6 files]");
}

TEST_F(SnapshotWalkTest, LinksAreFilesAndALinkLoopEnds) {
  c.MakeFolder("sub");
  File("sub/inside.txt", "1");
  // If links were followed, loop and up would lead the walk round in circles, self could not be
  // resolved, and sublink would record the contents of sub twice.
  ASSERT_EQ(symlink(".", (c.Path() + "/loop").c_str()), 0);
  ASSERT_EQ(symlink("..", (c.Path() + "/sub/up").c_str()), 0);
  ASSERT_EQ(symlink("self", (c.Path() + "/self").c_str()), 0);
  ASSERT_EQ(symlink("sub", (c.Path() + "/sublink").c_str()), 0);

  SnapshotOutcome outcome = Take();

  std::vector<std::string> lines = SnapshotLines();
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("File: C:\\loop"));
  EXPECT_TRUE(has("File: C:\\self"));
  EXPECT_TRUE(has("File: C:\\sublink"));
  EXPECT_TRUE(has("File: C:\\sub\\up"));
  EXPECT_TRUE(has("File: C:\\sub\\inside.txt"));
  EXPECT_FALSE(has("Directory: C:\\loop\\"));
  EXPECT_FALSE(has("Directory: C:\\sublink\\"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Directory: C:\\sub\\"), 1);
  // A link is described by itself: its size is the length of what it points to.
  auto details = std::find(lines.begin(), lines.end(), "File: C:\\sublink");
  ASSERT_NE(details, lines.end());
  // The link holds the text sub, three bytes. The 20 characters compared end before the creation
  // date, which the test cannot fix.
  EXPECT_EQ((++details)->substr(0, 20), "FS: 3 [-----A---] CD");
  EXPECT_EQ(outcome.counts.folders, 2);
  EXPECT_EQ(outcome.counts.files, 5);
  // Three head lines, two for each of the root's three links, a blank and a Directory line for
  // sub, and two for each of its two entries: 15.
  EXPECT_EQ(lines.size(), 3u + 2 * 3 + 2 + 2 * 2);
}

TEST_F(SnapshotWalkTest, AFolderThatCannotBeEnteredIsRecordedWithoutItsContents) {
  File("A/a.txt", "1");
  File("A/deep/x.txt", "1");
  File("B/b.txt", "1");
  File("root.txt", "1");
  // The platform refuses the folder, so the test does not depend on file permissions, which the
  // root user passes over.
  platform.blockedFolders.insert("C:\\A\\");

  SnapshotOutcome outcome = Take();

  std::vector<std::string> lines = SnapshotLines();
  auto blocked = std::find(lines.begin(), lines.end(), "Directory: C:\\A\\");
  ASSERT_NE(blocked, lines.end());
  ++blocked;
  // The block must be empty: either the file ends here or the blank line before the next block
  // follows. The message reads the iterator only when the check fails, and then it is not at the
  // end.
  EXPECT_TRUE(blocked == lines.end() || *blocked == "") << "the blocked folder's block holds " << *blocked;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File: C:\\A\\a.txt"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Directory: C:\\A\\deep\\"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File: C:\\B\\b.txt"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "File: C:\\root.txt"), 1);
  // A counts as a folder though it was not read; deep was never seen, so the root, A and B make 3.
  EXPECT_EQ(host.statuses.back(), "Finished scanning: C:\\ [3 folders, 2 files] - 1 folder could not be read fully");
  ASSERT_EQ(outcome.counts.unreadFolders.size(), 1u);
  EXPECT_EQ(outcome.counts.unreadFolders[0].path, "C:\\A\\");
  EXPECT_EQ(outcome.counts.unreadFolders[0].error.number, EACCES);
  EXPECT_FALSE(outcome.counts.cancelled);
}

TEST_F(SnapshotWalkTest, TheRootOfAnotherFileSystemIsRecordedButNotWalked) {
  File("mnt/usb/photo.jpg", "1");
  File("mnt/usb/album/more.jpg", "1");
  File("mnt/notes.txt", "1");
  platform.mountRoots.insert("C:\\mnt\\usb\\");

  SnapshotOutcome outcome = Take();

  EXPECT_EQ(SnapshotLines(), (std::vector<std::string>{"5000000", "", "Directory: C:\\", "", "Directory: C:\\mnt\\",
                                                       "File: C:\\mnt\\notes.txt", Details("mnt/notes.txt", 1), "",
                                                       "Directory: C:\\mnt\\usb\\"}));
  // The mounted folder is counted as well. Leaving out its contents is no failure, so the status
  // has no note of an unread folder.
  EXPECT_EQ(host.statuses.back(), "Finished scanning: C:\\ [3 folders, 1 files]");
  EXPECT_FALSE(outcome.counts.cancelled);
}

TEST_F(SnapshotWalkTest, EscapeHeldWhileTheLastFolderIsListedDeletesTheFile) {
  File("top.txt", "1");
  File("A/a.txt", "1");
  File("A/A1/deep.txt", "1");
  // Escape is down only while the last folder is the current one, with no further folder after it
  // at which a cancel could be noticed.
  host.escapeProbe = [&] { return host.statuses.back() == "Currently scanning: C:\\A\\A1\\"; };

  SnapshotOutcome outcome = Take();

  EXPECT_TRUE(outcome.counts.cancelled);
  EXPECT_FALSE(SnapshotLeft());
  // A cancelled walk still gives its closing count before the aborted line; all 3 folders and 3
  // files had been listed by then.
  EXPECT_EQ(host.statuses,
            (std::vector<std::string>{"Currently scanning: C:\\", "Currently scanning: C:\\A\\",
                                      "Currently scanning: C:\\A\\A1\\", "Finished scanning: C:\\ [3 folders, 3 files]",
                                      "Aborted scanning: C:\\"}));
  EXPECT_TRUE(host.stopRequested);
  EXPECT_EQ(host.positions.back(), 1);
}

TEST_F(SnapshotWalkTest, ACancelEndsTheWalkOnceTheNextFolderIsEntered) {
  File("top.txt", "1");
  File("A/a.txt", "1");
  File("A/A1/deep.txt", "1");
  File("B/b.txt", "1");
  host.escapeDown = true;

  SnapshotOutcome outcome = Take();

  // The root is listed whole (both subfolders counted), then one more folder is entered.
  ASSERT_EQ(host.statuses.size(), 4u);
  EXPECT_EQ(host.statuses[0], "Currently scanning: C:\\");
  EXPECT_EQ(host.statuses[1], "Currently scanning: " + ProgramFolder(WalkOrder()[1]));
  // Folders are counted when their parent is listed, files when their own folder is: A and B are
  // in the 3, but a.txt and b.txt are not in the 1.
  EXPECT_EQ(host.statuses[2], "Finished scanning: C:\\ [3 folders, 1 files]");
  EXPECT_EQ(host.statuses[3], "Aborted scanning: C:\\");
  EXPECT_TRUE(outcome.counts.cancelled);
  EXPECT_FALSE(SnapshotLeft());
}

TEST_F(SnapshotWalkTest, StopDuringTheWalkCancelsIt) {
  File("A/a.txt", "1");
  File("B/b.txt", "1");
  // The stop comes from within the walk, at a pump of the host, after the request set beforehand
  // has been cleared.
  host.onPump = [&] { host.stopRequested = true; };
  host.stopRequested = true;  // a stop left over from an earlier scan counts for nothing

  SnapshotOutcome outcome = Take();

  EXPECT_GE(host.pumps, 1);
  EXPECT_TRUE(outcome.counts.cancelled);
  EXPECT_TRUE(host.stopRequested);
  EXPECT_FALSE(SnapshotLeft());
  EXPECT_EQ(host.statuses.back(), "Aborted scanning: C:\\");
  EXPECT_EQ(host.statuses.size(), 4u);
}

TEST_F(SnapshotWalkTest, ALeftOverStopRequestIsClearedAtTheStart) {
  File("a.txt", "1");
  host.stopRequested = true;
  SnapshotOutcome outcome = Take();
  // Had the old request been kept, the walk would have ended as cancelled and its file been
  // deleted.
  EXPECT_FALSE(outcome.counts.cancelled);
  EXPECT_FALSE(host.stopRequested);
  EXPECT_EQ(SnapshotLines().size(), 5u);
}

// Two snapshots in the same second (or of dates that read alike, as 11 January and
// 1 November) both stay: the later one takes the next number.
TEST_F(SnapshotWalkTest, ASnapshotOfTheSameNameStaysAndTheNewOneTakesTheNextNumber) {
  // Differs from what the empty drive gives, so overwriting it would show.
  std::string older = "5000000\r\n\r\nDirectory: C:\\\r\nFile: C:\\old.txt\r\nFS: 1\r\n";
  d.WriteFile(std::string("Snapshots/") + kSnapshotName, older);
  SnapshotOutcome outcome = Take();
  EXPECT_EQ(outcome.path, "D:\\Snapshots\\Snap Of C on 1962003, 143005 (2).txt");
  EXPECT_EQ(testing::ReadBytes(d.Path() + "/Snapshots/" + kSnapshotName), older);
  EXPECT_EQ(ReadLines(d.Path() + "/Snapshots/Snap Of C on 1962003, 143005 (2).txt"),
            (std::vector<std::string>{"5000000", "", "Directory: C:\\"}));
}

TEST_F(SnapshotWalkTest, AFileRemovedBetweenItsListingAndItsLookUpIsLeftOut) {
  File("gone.txt", "1");
  File("kept.txt", "1");
  // Removes the file after the folder's listing has given its name and before its details are
  // asked for.
  platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\gone.txt") unlink((c.Path() + "/gone.txt").c_str());
  };

  SnapshotOutcome outcome = Take();

  EXPECT_EQ(SnapshotLines(), (std::vector<std::string>{"5000000", "", "Directory: C:\\", "File: C:\\kept.txt",
                                                       Details("kept.txt", 1)}));
  // A file counts only once its look-up has succeeded, and one that has vanished does not make its
  // folder an unread one.
  EXPECT_EQ(outcome.counts.files, 1);
  EXPECT_EQ(host.statuses.back(), "Finished scanning: C:\\ [1 folders, 1 files]");
}

struct ProgressCase {
  const char* label;
  std::uint64_t used;
  std::uint64_t keptForRoot = 0;  // free, but not to a user
};

class SnapshotProgressTest : public SnapshotWalkTest, public ::testing::WithParamInterface<ProgressCase> {};

// The bar stands at the blocks of the entries seen, divided by the step (the used bytes / 5000,
// at least 1), within 1 to 5000; a sparse file of 1 GiB adds only the blocks it holds.
TEST_P(SnapshotProgressTest, MovesWithTheBlocksSeen) {
  const ProgressCase& param = GetParam();
  std::uint64_t free = 100'000'000'000 - param.used;
  // The third figure is what a user may still fill. In the last case 5,000,000 bytes are used and
  // 5,000,000,000 more are kept for root: the snapshot's first line must show the total less the
  // free bytes, not 5005000000.
  platform.diskSpace["C:\\"] = {free, 100'000'000'000, free - param.keptForRoot};
  File("one.bin", std::string(100'000, 'x'));
  File("two.bin", std::string(250'000, 'x'));
  File("sparse.bin");
  // Grown without data. Counted by its length, 1 GiB at a step of 1000 would put the bar at its
  // end of 5000.
  std::filesystem::resize_file(c.Path() + "/sparse.bin", std::uintmax_t{1} << 30);
  std::uint64_t blocks = 0;
  for (const char* name : {"one.bin", "two.bin", "sparse.bin"}) blocks += AllocatedBytes(c.Path() + "/" + name);
  // 5,000,000 / 5000 gives 1000; 4999 / 5000 gives 0 and is raised to 1, so that nothing is
  // divided by zero.
  std::uint64_t step = std::max<std::uint64_t>(param.used / 5000, 1);
  // At 90,000,000,000 used bytes the step is 18,000,000, far more than these files hold, and the
  // resulting 0 is raised to 1.
  int lastPosition = static_cast<int>(std::clamp<std::uint64_t>(blocks / step, 1, 5000));

  Take();

  EXPECT_EQ(SnapshotLines().front(), std::to_string(param.used)) << param.label;
  ASSERT_GE(host.positions.size(), 2u) << param.label;
  // The last position is the return to 1 after the walk, so the one before it holds the progress.
  EXPECT_EQ(host.positions[host.positions.size() - 2], lastPosition) << param.label;
  EXPECT_EQ(host.positions.back(), 1) << param.label;
  ASSERT_GE(host.percents.size(), 2u) << param.label;
  // 5000 positions over 100 percent are 50 to each; the closing 100 is sent whatever the walk
  // reached.
  EXPECT_EQ(host.percents[host.percents.size() - 2], lastPosition / 50) << param.label;
  EXPECT_EQ(host.percents.back(), 100) << param.label;
  // The bar must not step back during the walk; the final return to 1 is left out of the check.
  EXPECT_TRUE(std::is_sorted(host.positions.begin(), host.positions.end() - 1)) << param.label;
}

INSTANTIATE_TEST_SUITE_P(UsedBytes, SnapshotProgressTest,
                         ::testing::Values(ProgressCase{"5,000,000: step 1000", 5'000'000},
                                           ProgressCase{"1,000,000: step 200", 1'000'000},
                                           ProgressCase{"exactly 5000: step 1", 5000},
                                           ProgressCase{"fewer than 5000", 4999},
                                           ProgressCase{"none", 0},
                                           ProgressCase{"a drive far fuller than the files", 90'000'000'000},
                                           ProgressCase{"blocks kept for root are not used", 5'000'000,
                                                        5'000'000'000}),
                         testing::LabelName());

TEST_F(SnapshotWalkTest, ProgressStopsAtTheEndOfTheBar) {
  // 3000 bytes in use give a step of 1, so the blocks of a 9000-byte file pass 5000 and the bar is
  // held there.
  platform.diskSpace["C:\\"] = {1'000'000 - 3000, 1'000'000};
  File("big.bin", std::string(9000, 'x'));
  Take();
  EXPECT_EQ(host.positions, (std::vector<int>{5000, 1}));
  EXPECT_EQ(host.percents, (std::vector<int>{100, 100}));
}

TEST_F(SnapshotWalkTest, AWriteThatFailsAtTheEndLeavesNoFile) {
  File("a.txt", "1");
  // So short a snapshot stays in the writer's buffer until the end, so the failure shows only when
  // the buffer is written out.
  platform.failWritesAfter["Snap Of C"] = 10;
  IoError error = ExpectIoError([&] { Take(); });
  EXPECT_EQ(error.Path(), kSnapshotPath);
  EXPECT_EQ(error.Reason(), "No space left on device");
  EXPECT_FALSE(SnapshotLeft());
  EXPECT_EQ(host.positions.back(), 1);
  // The finish may be reported only after the file is written, or a failed snapshot would be
  // announced as done.
  for (const std::string& status : host.statuses) EXPECT_EQ(status.rfind("Finished", 0), std::string::npos) << status;
}

TEST_F(SnapshotWalkTest, AWriteThatFailsMidwayLeavesNoFile) {
  // Two folders of long names fill the writer's 1 MiB buffer within the second of them, so
  // the write fails before the third folder is entered.
  std::string longName(200, 'n');
  // A file takes about 300 bytes in its two lines, so one folder gives about 750 KB and the two
  // together pass 1 MiB.
  for (int i = 0; i < 2500; ++i) {
    c.WriteFile("bulk1/" + longName + std::to_string(i));
    c.WriteFile("bulk1/bulk2/" + longName + std::to_string(i));
  }
  c.WriteFile("bulk1/bulk2/tail/last.txt");
  platform.failWritesAfter["Snap Of C"] = 1000;

  EXPECT_THROW(Take(), IoError);

  EXPECT_FALSE(SnapshotLeft());
  EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "Currently scanning: C:\\bulk1\\bulk2\\"),
            host.statuses.end());
  EXPECT_EQ(std::find(host.statuses.begin(), host.statuses.end(), "Currently scanning: C:\\bulk1\\bulk2\\tail\\"),
            host.statuses.end());
}

TEST_F(SnapshotWalkTest, ALinkOfTheSnapshotsNameIsNeitherWrittenThroughNorRemoved) {
  std::string target = d.WriteFile("elsewhere.txt", "the user's own file");
  d.MakeFolder("Snapshots");
  std::string link = d.Path() + "/Snapshots/" + kSnapshotName;
  // A name held by a link counts as taken, even though opening it would lead to a file elsewhere.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(Take().path, "D:\\Snapshots\\Snap Of C on 1962003, 143005 (2).txt");
  struct stat status {};
  EXPECT_EQ(lstat(link.c_str(), &status), 0) << "the link was removed";
  // Writing through the link would have replaced this text.
  EXPECT_EQ(testing::ReadBytes(target), "the user's own file");
}

TEST_F(SnapshotWalkTest, ASnapshotsFolderThatCannotBeMadeIsAnErrorNamingIt) {
  // A plain file of that name keeps the folder from being made; it must be named in the error and
  // left as it was.
  d.WriteFile("Snapshots", "a file where the folder should be");
  IoError error = ExpectIoError([&] { Take(); });
  EXPECT_EQ(error.Path(), "D:\\Snapshots\\");
  EXPECT_EQ(error.Reason(), "Not a directory");
  EXPECT_EQ(testing::ReadBytes(d.Path() + "/Snapshots"), "a file where the folder should be");
}

}  // namespace
}  // namespace driftmark
