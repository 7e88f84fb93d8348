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

}  // namespace
}  // namespace driftmark::testing
