// The command line's rules: --exclude and --exclude-from add to the drive's saved rules for one
// run, --no-rules leaves the saved ones out, and a pattern that is none is trouble.
#include <filesystem>
#include <fstream>

#include "cli_fixture.h"
#include "snapshot/drive_rules.h"
#include "snapshot/snapshot_record_file.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

class IgnoreRulesCommandTest : public CliTest {
 protected:
  IgnoreRulesCommandTest() {
    scene.Put("keep.txt", "k");
    scene.Put("a.tmp", "t");
    scene.Put("cache/x.bin", "x");
    IgnoreRules saved;
    saved.Add("cache/");
    SaveDriveRules(scene.platform, "C:\\", saved);
  }

  // The rules recorded with the snapshot that the command printed.
  std::vector<std::string> RecordedRules(const CliRun& run) {
    std::string name = std::filesystem::path(run.OutLines().at(0)).filename().string();
    std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene.platform, "D:\\Snapshots\\" + name);
    std::vector<std::string> texts;
    if (record)
      for (const IgnorePattern& pattern : record->ignoreRules.Patterns()) texts.push_back(pattern.Text());
    return texts;
  }
};

TEST_F(IgnoreRulesCommandTest, TheSavedRulesApplyWithThoseOfTheCommandLine) {
  TempFolder elsewhere;
  std::string patterns = elsewhere.WriteFile("patterns", "# more\n/keep.txt\n");
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> recorded;
  };
  for (const Case& c : {Case{{}, {"cache/"}}, Case{{"--exclude", "*.tmp"}, {"cache/", "*.tmp"}},
                        Case{{"--no-rules", "--exclude", "*.tmp", "--exclude", "x"}, {"*.tmp", "x"}},
                        Case{{"--exclude-from", patterns}, {"cache/", "/keep.txt"}}}) {
    std::vector<std::string> arguments{"snapshot", "C:"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CliRun run = Cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(RecordedRules(run), c.recorded) << arguments.size();
  }
}

TEST_F(IgnoreRulesCommandTest, APatternThatIsNoneIsTroubleAndNamesItsPlace) {
  CliRun run = Cli({"snapshot", "C:", "--exclude", "[x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--exclude: \"[x\" is no pattern: its \"[\" is never closed"), std::string::npos) << run.err;

  TempFolder elsewhere;
  std::string patterns = elsewhere.WriteFile("patterns", "ok\n!back\n");
  run = Cli({"snapshot", "C:", "--exclude-from", patterns});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(patterns + ": line 2: \"!back\" is no pattern"), std::string::npos) << run.err;
  EXPECT_TRUE(FilesIn("Snapshots").empty()) << "no snapshot was taken";
}

// The report of a comparison under rules names them; a rule of the command line that the
// snapshot lacked leaves out what the snapshot holds of it.
TEST_F(IgnoreRulesCommandTest, ChangesUnderANewRuleReportNothingItLeavesOut) {
  ASSERT_EQ(Cli({"snapshot", "C:", "--no-rules"}).status, 0);
  std::filesystem::remove(scene.drive.Path() + "/a.tmp");
  CliRun run = Cli({"changes", "C:", "--no-rules", "--exclude", "*.tmp", "-o", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  Lines lines = LinesOfText(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ignore Rules"), lines.end()) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "*.tmp"), lines.end()) << run.out;
}

// The data folder as the platform names one, without a trailing backslash.
class DataFolderRulesTest : public CliTest {
 protected:
  DataFolderRulesTest() {
    scene.Put("keep.txt", "k");
    scene.Put("a.tmp", "t");
    scene.work.MakeFolder("data");
    scene.platform.workingFolder = "D:\\data";
  }

  std::vector<std::string> RecordedRules(const CliRun& run) {
    std::string name = std::filesystem::path(run.OutLines().at(0)).filename().string();
    std::optional<SnapshotRecord> record = LoadSnapshotRecord(scene.platform, "D:\\data\\Snapshots\\" + name);
    std::vector<std::string> texts;
    if (record)
      for (const IgnorePattern& pattern : record->ignoreRules.Patterns()) texts.push_back(pattern.Text());
    return texts;
  }
};

// The rules saved in the data folder, beside the letter table, are the ones read.
TEST_F(DataFolderRulesTest, TheRulesInTheDataFolderApply) {
  scene.work.WriteFile("data/Ignore Rules C.txt", "*.tmp\n");
  CliRun run = Cli({"snapshot", "C:"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RecordedRules(run), std::vector<std::string>{"*.tmp"});
  EXPECT_EQ(run.err, "");
}

// What an earlier version saved beside the data folder, its name run into the folder's, is
// moved into it at the first run that reads the rules, with a word, and applies from then on.
TEST_F(DataFolderRulesTest, AFileSavedBesideTheDataFolderIsMovedIntoItOnce) {
  std::string misplaced = scene.work.WriteFile("dataIgnore Rules C.txt", "*.tmp\n");
  std::string deepMisplaced = scene.work.WriteFile("dataDeep Record C.txt", "deep\n");
  CliRun run = Cli({"snapshot", "C:"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RecordedRules(run), std::vector<std::string>{"*.tmp"});
  std::string folder = scene.work.Path() + "/data/";
  EXPECT_EQ(run.err, "driftmark-cli: Moved " + misplaced + ", where an earlier version saved it, to " + folder +
                         "Ignore Rules C.txt.\ndriftmark-cli: Moved " + deepMisplaced +
                         ", where an earlier version saved it, to " + folder + "Deep Record C.txt.\n");
  EXPECT_EQ(ReadBytes(folder + "Ignore Rules C.txt"), "*.tmp\n");
  EXPECT_EQ(ReadBytes(folder + "Deep Record C.txt"), "deep\n");

  run = Cli({"snapshot", "C:"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RecordedRules(run), std::vector<std::string>{"*.tmp"});
  EXPECT_EQ(run.err, "") << "moved once";
}

// Where the data folder holds its own file already, the earlier one is left, and said to be
// no longer read, at every run until it is dealt with.
TEST_F(DataFolderRulesTest, AFileBesideTheDataFolderIsLeftWhereTheFolderHoldsOne) {
  std::string misplaced = scene.work.WriteFile("dataIgnore Rules C.txt", "*.tmp\n");
  std::string own = scene.work.WriteFile("data/Ignore Rules C.txt", "/keep.txt\n");
  for (int run = 0; run < 2; ++run) {
    CliRun snapshot = Cli({"snapshot", "C:"});
    ASSERT_EQ(snapshot.status, 0) << snapshot.err;
    EXPECT_EQ(RecordedRules(snapshot), std::vector<std::string>{"/keep.txt"});
    EXPECT_EQ(snapshot.err, "driftmark-cli: " + misplaced + ", where an earlier version saved it, is no longer read: " +
                                own + " is. Move what it holds there, then remove it.\n");
  }
  EXPECT_EQ(ReadBytes(misplaced), "*.tmp\n");
}

}  // namespace
}  // namespace driftmark::testing
