/*
 * Runs the diff command on two snapshots of one drive and checks its report, exit status and error
 * text. The fixture takes a snapshot, changes the drive, takes a second one and then leaves the
 * drive alone, so Find Changes from the first snapshot must list what diff lists for the pair. The
 * tests expect status 1 where something differs, 0 where nothing does and 2 for trouble. The later
 * tests cover files that are no usable pair, outputs that would land on an input snapshot, and
 * cancelling.
 */
#include <algorithm>
#include <filesystem>
#include <functional>

#include "cli_fixture.h"
#include "support/case_names.h"
#include "platform/program_path.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

// Seconds since the epoch, day before month in the date. It differs from the day in the report
// names below, so a title showing it took it from the snapshot file.
constexpr long long kNewerWritten = 1075636800;  // 1-2-2004 12:00:00 UTC

// Two snapshots of C: around one change of every kind, and Find Changes over the same pair of
// states: the newer snapshot and the drive as it is now hold the same.
class DiffCommandTest : public CliTest {
 protected:
  // What is put before the first snapshot is the older state, and what follows it makes up the
  // differences. Nothing on the drive may change after the second snapshot, or diff and Find
  // Changes would no longer see the same state.
  DiffCommandTest() {
    scene.Put("kept.txt", "kept");
    scene.Put("gone.txt", "gone");
    scene.Put("grows.txt", "small");
    scene.Put("Beta.txt", "b");
    scene.Put("old/inside.txt", "inside");
    scene.Put("was-file", "x");
    older = scene.TakeSnapshotOfC();
    std::string drive = scene.drive.Path();
    std::filesystem::remove(drive + "/gone.txt");
    scene.Put("grows.txt", "larger now");
    std::filesystem::remove_all(drive + "/old");
    // The file has to go before a folder can take its name: one path is then a file in the older
    // snapshot and a folder in the newer.
    std::filesystem::remove(drive + "/was-file");
    scene.Put("was-file/now-inside.txt", "folder");
    scene.Put("new/a.txt", "a");
    // By bytes "Beta.txt" sorts before "alpha.txt", without regard to case after it, so the names
    // cover an order that depends on case.
    scene.Put("alpha.txt", "a");
    // Puts the two snapshots a second apart; report names carry the clock to the second as well,
    // as in 143006.
    scene.platform.now.second += 1;
    newer = scene.TakeSnapshotOfC();
    // Has to follow the snapshot, since writing the file sets its modification time anew.
    SetFileTimes(Host(newer), kNewerWritten);
  }

  // Both are paths as the platform names them; Host() turns them into paths of this machine for
  // the command line and for direct reads.
  std::string older;
  std::string newer;
};

// Everything after the three header lines.
Lines Sections(const Lines& report) {
  // The bound keeps a report of fewer than three lines, such as the empty output of a failed run,
  // from being read past its end.
  return Lines(report.begin() + std::min<std::size_t>(3, report.size()), report.end());
}

class DiffAgainstChangesTest : public DiffCommandTest,
                               public ::testing::WithParamInterface<std::vector<std::string>> {};

// Both reports go to standard output through "-o -". Their headers differ, as diff's title gives
// the newer snapshot's day, so the sections alone are compared.
TEST_P(DiffAgainstChangesTest, ListsExactlyWhatFindChangesLists) {
  std::vector<std::string> changesArguments{"changes", "C:", "--snapshot", Host(older), "-o", "-"};
  std::vector<std::string> diffArguments{"diff", Host(older), Host(newer), "-o", "-"};
  for (const std::string& option : GetParam()) {
    changesArguments.push_back(option);
    diffArguments.push_back(option);
  }
  CliRun changes = Cli(changesArguments);
  CliRun diff = Cli(diffArguments);
  // Status 1 from both runs means that each option set found a change; two empty reports could not
  // pass as equal.
  EXPECT_EQ(changes.status, 1) << changes.err;
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(Sections(LinesOfText(diff.out)), Sections(LinesOfText(changes.out)));
}

// Test names may hold letters and digits but no dashes, so the cases are named by index, Case0 to
// Case4, instead of by their options.
INSTANTIATE_TEST_SUITE_P(Options, DiffAgainstChangesTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--new"},
                                           std::vector<std::string>{"--modified"},
                                           std::vector<std::string>{"--deleted"},
                                           std::vector<std::string>{"--new", "--deleted"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Two dates are at work: the file name comes from the platform's clock, 19-6-2003 14:30:06, and
// the title from the newer snapshot's modification time.
TEST_F(DiffCommandTest, TheReportNamesTheNewerSnapshotsDayAndTheOlderOnesFile) {
  CliRun run = Cli({"diff", Host(older), Host(newer)});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, scene.work.Path() + "/Reports/Changes Of C on 1962003, 143006.txt\n");
  Lines report = scene.LinesOf("D:\\Reports\\Changes Of C on 1962003, 143006.txt");
  // LocalTimeOf is given milliseconds, hence the factor. Going through local time keeps the
  // expected title right in any time zone.
  std::string title = "Report of Changes on C:\\ as at " + ShortDateText(LocalTimeOf(kNewerWritten * 1000)) +
                      " compared against \"" + NameOf(older) + "\"";
  // Stops the test here on a short report, before the lines are indexed.
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[0], std::string(title.size(), '-'));
  EXPECT_EQ(report[1], title);
  // Where Find Changes shows a file's values now, the newer snapshot's are shown.
  Lines modified = Section(
      "Modified Files",
      {"C:\\grows.txt", std::string(20, ' ') + "Old File Size: 5 [-----A---] New File Size: 10 [-----A---]", ""});
  // The lines must follow each other directly, so grows.txt is the one modified file listed.
  // "small" has 5 bytes and "larger now" has 10.
  EXPECT_NE(std::search(report.begin(), report.end(), modified.begin(), modified.end()), report.end());
}

TEST_F(DiffCommandTest, ASnapshotComparedWithItselfExitsZero) {
  CliRun run = Cli({"diff", Host(newer), Host(newer), "--json", "--dir", scene.work.Path()});
  // Even without differences the JSON line names a report.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"report\":\"" + scene.work.Path() + "/Changes Of C on 1962003, 143006.txt\",\"new\":0," +
                         "\"modified\":0,\"deleted\":0,\"not_checked\":0}\n");
}

// A snapshot of C: that lists these files of its root, in this order.
std::string Listing(const std::vector<std::string>& names) {
  std::string text = "1\r\n\r\nDirectory: C:\\\r\n";
  for (const std::string& name : names)
    text += "File: C:\\" + name + "\r\nFS: 1 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0\r\n";
  return text;
}

// Each case replaces one file of the pair and leaves the other a real snapshot of C:, so the
// trouble comes from the replaced one or from how it fits the other.
struct BadPair {
  const char* label;
  std::string olderBytes;  // "" for a real snapshot of C:
  std::string newerBytes;
  std::string problem;  // after "driftmark-cli: " and the file's path; <C> and <D> for the mount points
  bool olderNamed;      // the problem is with the older file
};

class BadPairTest : public DiffCommandTest, public ::testing::WithParamInterface<BadPair> {};

TEST_P(BadPairTest, IsAnErrorNamingTheFileAndLeavesNoReport) {
  std::string olderPath =
      GetParam().olderBytes.empty() ? Host(older) : scene.work.WriteFile("a.txt", GetParam().olderBytes);
  std::string newerPath =
      GetParam().newerBytes.empty() ? Host(newer) : scene.work.WriteFile("b.txt", GetParam().newerBytes);
  CliRun run = Cli({"diff", olderPath, newerPath});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The whole error text is compared, so a second message or the wrong file's path fails the case.
  EXPECT_EQ(run.err, "driftmark-cli: " + (GetParam().olderNamed ? olderPath : newerPath) + ": " +
                         WithMountPoints(GetParam().problem) + "\n");
  EXPECT_TRUE(FilesIn("Reports").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPairTest,
    ::testing::Values(BadPair{"OtherDrive", "", "1\r\n\r\nDirectory: D:\\\r\n",
                              "a snapshot of D:\\ (<D>), not of C:\\ (<C>) as the older one is", false},
                      BadPair{"NoSnapshot", "hello\r\n", "",
                              "it is no snapshot: its third line is empty or missing, where a snapshot's names its "
                              "drive, such as \"Directory: C:\\\"",
                              true},
                      BadPair{"AReport", "", "----\r\nReport of Changes on C:\\ as at 19/06/03\r\n----\r\n",
                              "this is a report of changes (\"Report of Changes on C:\\ as at 19/06/03\"), which "
                              "Find Changes writes, not a snapshot",
                              false},
                      BadPair{"CutShort", "", "1\r\n\r\nDirectory: C:\\\r\nFile: C:\\a",
                              "its last line has no line end: the snapshot was cut short", false},
                      // An entry listed twice, as a hand-edited snapshot may: next to itself, after the
                      // entries read in order, after the first entry out of order, in the newer one.
                      BadPair{"TwiceInARow", Listing({"a.txt", "a.txt"}), "",
                              "line 6 lists \"C:\\a.txt\" a second time: a snapshot lists each entry once", true},
                      BadPair{"TwiceAfterItsOrder", Listing({"a.txt", "b.txt", "a.txt"}), "",
                              "line 8 lists \"C:\\a.txt\" a second time: a snapshot lists each entry once", true},
                      BadPair{"TwiceOutOfOrder", Listing({"b.txt", "a.txt", "b.txt"}), "",
                              "line 8 lists \"C:\\b.txt\" a second time: a snapshot lists each entry once", true},
                      BadPair{"TwiceInTheNewer", "", Listing({"a.txt", "b.txt", "a.txt"}),
                              "line 8 lists \"C:\\a.txt\" a second time: a snapshot lists each entry once",
                              false}),
    [](const auto& info) { return info.param.label; });

// The bytes are read before the runs and compared after both, since a refusal that came after
// opening the file for writing would already have emptied it.
TEST_F(DiffCommandTest, AReportIsNeverWrittenOverASnapshotItIsMadeFrom) {
  std::string newerBytes = ReadBytes(Host(newer));
  CliRun diff = Cli({"diff", Host(older), Host(newer), "-o", Host(newer)});
  EXPECT_EQ(diff.status, 2);
  EXPECT_EQ(diff.err,
            "driftmark-cli: " + Host(newer) + ": the report would be written over a snapshot it is made from\n");
  CliRun changes = Cli({"changes", "C:", "--snapshot", Host(newer), "-o", Host(newer)});
  EXPECT_EQ(changes.status, 2);
  EXPECT_EQ(ReadBytes(Host(newer)), newerBytes);
}

// A snapshot reached by another path than the one it is read by: the same folder bind-mounted
// elsewhere, or a second name of the file. pathTo gives that path of a snapshot; -o and
// --metrics naming it are refused before anything is written, and the snapshots stay whole.
class SecondPathTest : public DiffCommandTest {
 protected:
  // Tries each snapshot a command reads as the target of -o and of --metrics. The error must name
  // the path as it was given, not the one the snapshot is read by.
  void ExpectNeverWrittenOver(const std::function<std::string(const std::string& snapshot)>& pathTo) {
    std::string olderBytes = ReadBytes(Host(older));
    std::string newerBytes = ReadBytes(Host(newer));
    const std::string report = ": the report would be written over a snapshot it is made from\n";
    const std::string metrics = ": the metrics would be written over a snapshot the report is made from\n";
    struct Refused {
      std::vector<std::string> arguments;
      std::string err;
    };
    for (const Refused& refused :
         {Refused{{"changes", "C:", "--snapshot", Host(newer), "-o", pathTo(newer)}, pathTo(newer) + report},
          Refused{{"changes", "C:", "--snapshot", Host(newer), "--metrics", pathTo(newer)}, pathTo(newer) + metrics},
          Refused{{"diff", Host(older), Host(newer), "-o", pathTo(older)}, pathTo(older) + report},
          Refused{{"diff", Host(older), Host(newer), "-o", pathTo(newer)}, pathTo(newer) + report},
          Refused{{"diff", Host(older), Host(newer), "--metrics", pathTo(older)}, pathTo(older) + metrics}}) {
      CliRun run = Cli(refused.arguments);
      EXPECT_EQ(run.status, 2) << refused.err;
      EXPECT_EQ(run.err, "driftmark-cli: " + refused.err);
    }
    // Read by their first paths: both paths lead to the same file, so a write through the second
    // would show here.
    EXPECT_EQ(ReadBytes(Host(older)), olderBytes);
    EXPECT_EQ(ReadBytes(Host(newer)), newerBytes);
    // The --metrics runs name no report file, so a report in the default folder would mean that
    // the refusal came too late.
    EXPECT_TRUE(FilesIn("Reports").empty());
  }
};

TEST_F(SecondPathTest, TheSnapshotsFolderBindMountedElsewhere) {
  std::string again = scene.work.MakeFolder("again");
  ScratchMount bind = ScratchMount::Bind(scene.work.Path() + "/Snapshots", again);
  // Mounting needs rights that the user running the tests may lack.
  if (!bind.Mounted()) GTEST_SKIP() << bind.Error();
  ExpectNeverWrittenOver([&](const std::string& snapshot) { return again + "/" + NameOf(snapshot); });
}

TEST_F(SecondPathTest, ASecondNameOfTheSnapshot) {
  std::string linked = scene.work.MakeFolder("linked");
  // Hard links cannot cross file systems, so their folder is made in the same work folder as the
  // snapshots. Both are linked because pathTo is asked for either.
  for (const std::string& snapshot : {older, newer})
    std::filesystem::create_hard_link(Host(snapshot), linked + "/" + NameOf(snapshot));
  ExpectNeverWrittenOver([&](const std::string& snapshot) { return linked + "/" + NameOf(snapshot); });
}

TEST_F(DiffCommandTest, ACancelledDiffLeavesNoReport) {
  // Set before the command starts. The run must then end as trouble, not with the status of a
  // finished comparison, and leave nothing at the path given to -o.
  cancel = true;
  std::string file = scene.work.Path() + "/mine.txt";
  CliRun run = Cli({"diff", Host(older), Host(newer), "-o", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "driftmark-cli: cancelled: no report written\n");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace driftmark::testing
