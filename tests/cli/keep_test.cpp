/*
 * Tests how --keep prunes old snapshots and reports once a run has written its own. The fixture
 * fills a folder through a clock that it sets, so that each file's name is known beforehand, and
 * then dates the files separately. Each pruning test runs one command and compares every name left
 * in the folder with the expected set, which catches a file too many as well as one too few. The
 * last two tests cover runs that must prune nothing: a cancelled one, and command lines that are
 * refused.
 */
#include <filesystem>
#include <set>

#include "cli_fixture.h"
#include "platform/program_path.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

constexpr long long kFirstWritten = 1056033000;  // 19-6-2003 14:30:00 UTC
constexpr long long kFuture = 4102444800;        // 1-1-2100

// A folder of snapshots or reports as a timer leaves it, with files that --keep must pass by.
class KeepFolderTest : public CliTest {
 protected:
  // A file of D: in folder, last written at seconds.
  void Place(const std::string& folder, const std::string& name, const std::string& content, long long seconds) {
    SetFileTimes(scene.work.WriteFile(folder + "/" + name, content), seconds);
  }

  // C:'s snapshot taken at 14:30:second, last written at seconds.
  void SnapshotAt(int second, long long seconds) {
    // The clock gives the name and SetFileTimes the age, so the two can disagree: second 8 gives
    // "143008" whatever time the file then carries. Only the listing is dated here, not its
    // record.
    scene.platform.now.second = second;
    std::string taken = Host(scene.TakeSnapshotOfC());
    SetFileTimes(taken, seconds);
  }

  // Leaves five snapshots of C: (seconds 5 to 8 and the numbered one) among the bystanders, and
  // the clock at second 10 for the run under test.
  void FillSnapshots() {
    SnapshotAt(5, kFirstWritten + 5);
    SnapshotAt(6, kFirstWritten + 6);
    SnapshotAt(7, kFirstWritten + 7);
    SnapshotAt(8, kFuture);  // a clock set wrong once: newer than the new one
    const std::string ofC = "50000\r\n\r\nDirectory: C:\\\r\n";
    // Written by hand, so it has no record beside it. At 3 seconds past the start it is the oldest
    // of C:'s snapshots and the first to go.
    Place("Snapshots", "Snap Of C on 1962003, 143003 (2).txt", ofC, kFirstWritten + 3);
    // Passed by: other names, another drive's, a folder of a snapshot's name.
    Place("Snapshots", "notes.txt", ofC, kFirstWritten);
    // The files passed by are dated before all of C:'s snapshots, so pruning that counted one of
    // them would remove it first.
    Place("Snapshots", "Snap Of C on 1962003, 143001.txt.bak", ofC, kFirstWritten);
    // The time has five digits where a snapshot's name has six.
    Place("Snapshots", "Snap Of C on 1962003, 14300.txt", ofC, kFirstWritten);
    Place("Snapshots", "Snap Of D on 1962003, 143001.txt", "50000\r\n\r\nDirectory: D:\\\r\n", kFirstWritten);
    // The name says C: but the listing inside is of D:, so the name alone does not make a file
    // C:'s snapshot.
    Place("Snapshots", "Snap Of C on 1962003, 143002.txt", "50000\r\n\r\nDirectory: D:\\\r\n", kFirstWritten);
    scene.work.MakeFolder("Snapshots/Snap Of C on 1962003, 143000.txt");
    scene.platform.now.second = 10;
  }
};

// Expected in each case, whatever number --keep gives.
const std::vector<std::string> kSnapshotBystanders{
    "notes.txt", "Snap Of C on 1962003, 143000.txt", "Snap Of C on 1962003, 143001.txt.bak",
    "Snap Of C on 1962003, 14300.txt", "Snap Of C on 1962003, 143002.txt", "Snap Of D on 1962003, 143001.txt"};

// The kept list names neither records nor bystanders; the test adds both.
struct KeepCase {
  std::string label;
  std::string keep;
  std::vector<std::string> kept;  // C:'s snapshots left, each with its record where it had one
};

class KeepSnapshotsTest : public KeepFolderTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepSnapshotsTest, LeavesTheNewestOfTheDrivesSnapshotsAndNothingElseGoes) {
  FillSnapshots();
  CliRun run = Cli({"snapshot", "C:", "--keep", GetParam().keep});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Sets, so that the order in which the folder is listed does not matter.
  std::set<std::string> left;
  for (const std::string& name : FilesIn("Snapshots")) left.insert(name);
  std::set<std::string> expected(kSnapshotBystanders.begin(), kSnapshotBystanders.end());
  for (const std::string& name : GetParam().kept) {
    expected.insert(name);
    // A snapshot's record must go with it: one left behind would be a name too many here. The
    // "(2)" file never had one.
    if (name.find("(2)") == std::string::npos) expected.insert(name + ".record");
  }
  EXPECT_EQ(left, expected);
}

// Second 10, where FillSnapshots leaves the clock.
const std::string kNew = "Snap Of C on 1962003, 143010.txt";
// With the new one, C: has six snapshots. Keeping 5 therefore removes just the "(2)" file, and 9
// is more than there are. Keeping 1 removes even the file dated 2100, since the new snapshot stays
// whatever the others' times say.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepSnapshotsTest,
    ::testing::Values(
        KeepCase{"one keeps the new one alone", "1", {kNew}},
        KeepCase{"two keep the newest other by its time, not its name", "2", {kNew, "Snap Of C on 1962003, 143008.txt"}},
        KeepCase{"a numbered name counts as the drive's",
                 "5",
                 {kNew, "Snap Of C on 1962003, 143008.txt", "Snap Of C on 1962003, 143007.txt",
                  "Snap Of C on 1962003, 143006.txt", "Snap Of C on 1962003, 143005.txt"}},
        KeepCase{"more than there are removes nothing",
                 "9",
                 {kNew, "Snap Of C on 1962003, 143008.txt", "Snap Of C on 1962003, 143007.txt",
                  "Snap Of C on 1962003, 143006.txt", "Snap Of C on 1962003, 143005.txt",
                  "Snap Of C on 1962003, 143003 (2).txt"}}),
    LabelName());

// Of the five files placed, the two reports of C: go, the numbered one included. The other drive's
// report, the .old file and the snapshot's name stay.
TEST_F(KeepFolderTest, ChangesKeepsTheNewestReportsOfTheDrive) {
  std::string snapshot = scene.TakeSnapshotOfC();
  for (const char* name : {"Changes Of C on 1962003, 143001.txt", "Changes Of C on 1962003, 143002 (2).txt",
                                  "Changes Of D on 1962003, 143001.txt", "Changes Of C on 1962003, 143001.txt.old",
                                  "Snap Of C on 1962003, 143001.txt"})
    Place("Reports", name, "report", kFirstWritten);
  // Names the new report 143010. The drive is unchanged since the snapshot, hence status 0 below.
  scene.platform.now.second = 10;
  CliRun run = Cli({"changes", "C:", "--keep", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> left = FilesIn("Reports");
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
            (std::set<std::string>{"Changes Of C on 1962003, 143001.txt.old", "Changes Of C on 1962003, 143010.txt",
                                      "Changes Of D on 1962003, 143001.txt", "Snap Of C on 1962003, 143001.txt"}));
  // The snapshot compared is no report: it stays, and so does its record.
  EXPECT_EQ(FilesIn("Snapshots"), (std::vector<std::string>{NameOf(snapshot), NameOf(snapshot) + ".record"}));
}

// A run that finished would have removed five snapshots with --keep 1. The equal listings also
// show that the cancelled run left no file of its own.
TEST_F(KeepFolderTest, CancelledRunRemovesNothing) {
  FillSnapshots();
  std::vector<std::string> before = FilesIn("Snapshots");
  cancel = true;
  CliRun run = Cli({"snapshot", "C:", "--keep", "1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(FilesIn("Snapshots"), before);
}

// Keeping 0 would not spare even the new snapshot; with -o - or ndjson no report goes into the
// folder to be pruned.
TEST_F(KeepFolderTest, KeepIsRefusedWhereItWouldPruneNothingOrAll) {
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  for (const Case& bad : std::vector<Case>{
           {{"snapshot", "C:", "--keep", "0"}, "--keep"},
           {{"changes", "C:", "--keep", "2", "-o", "-"}, "--keep prunes the folder that the report goes into"},
           {{"changes", "C:", "--keep", "2", "--format", "ndjson"}, "--keep prunes the folder"},
           {{"diff", "a", "b", "--keep", "2"}, "--keep"}}) {
    CliRun run = Cli(bad.arguments);
    EXPECT_EQ(run.status, 2) << bad.arguments[2];
    // The status alone would not show the reason: no snapshot is taken here, and changes ends with
    // 2 for want of one too.
    EXPECT_NE(run.err.find(bad.said), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace driftmark::testing
