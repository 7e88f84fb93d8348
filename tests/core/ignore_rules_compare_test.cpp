// Ignore rules in a walk and in the comparisons: what a rule leaves out is not recorded, the
// rules are, and a rule added or dropped since a snapshot never shows entries as new or deleted.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "report/snapshot_diff.h"
#include "snapshot/drive_rules.h"
#include "snapshot/snapshot_record_file.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"

namespace driftmark {
namespace {

using testing::DriveScene;
using testing::ExpectIoError;
using testing::IgnoreRulesPart;
using testing::Join;
using testing::Lines;
using testing::RecordingHost;
using testing::Section;

IgnoreRules RulesOf(std::initializer_list<const char*> patterns) {
  IgnoreRules rules;
  for (const char* pattern : patterns) rules.Add(pattern);
  return rules;
}

bool Holds(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// With the read-ahead's threads and without: both pass by what the walk passes by.
class IgnoreRulesWalk : public DriveScene, public ::testing::TestWithParam<int> {
 protected:
  IgnoreRulesWalk() {
    platform.folderReadThreads = GetParam();
    Put("keep.txt", "k");
    Put("a.tmp", "t");
    Put("cache/x.bin", "x");
    Put("cache/deep/y.bin", "y");
    Put("src/cache/z.bin", "z");
    Put("src/main.c", "m");
  }
};

TEST_P(IgnoreRulesWalk, ASnapshotLeavesOutWhatTheRulesNameAndRecordsThem) {
  std::string snapshot = TakeSnapshotOfC(RulesOf({"cache/", "*.tmp"}));
  Lines lines = LinesOf(snapshot);
  EXPECT_TRUE(Holds(lines, "File: C:\\keep.txt"));
  EXPECT_TRUE(Holds(lines, "File: C:\\src\\main.c"));
  for (const char* leftOut : {"File: C:\\a.tmp", "Directory: C:\\cache\\", "Directory: C:\\cache\\deep\\",
                              "File: C:\\cache\\x.bin", "Directory: C:\\src\\cache\\", "File: C:\\src\\cache\\z.bin"})
    EXPECT_FALSE(Holds(lines, leftOut)) << leftOut;
  std::optional<SnapshotRecord> record = LoadSnapshotRecord(platform, snapshot);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ignoreRules, RulesOf({"cache/", "*.tmp"}));
}

// Everything under the rules changes after the snapshot; only keep.txt changes besides.
TEST_P(IgnoreRulesWalk, ARuleAddedSinceTheSnapshotShowsNothingItLeavesOutAsNewOrDeleted) {
  std::string snapshot = TakeSnapshotOfC();
  std::filesystem::remove(drive.Path() + "/a.tmp");
  std::filesystem::remove_all(drive.Path() + "/cache/deep");
  Put("cache/new.bin", "new");
  Put("src/cache/z.bin", "changed size");
  DirectoryRecord keepBefore = *platform.LookupFile("C:\\keep.txt");
  Put("keep.txt", "kept, longer");

  Lines report = ReportOf(Find(snapshot, {}, false, RulesOf({"cache/", "*.tmp"})));
  EXPECT_EQ(report, Join({Header(snapshot), Section("New Files"),
                          Section("Modified Files", ModifiedEntry("C:\\keep.txt", keepBefore)),
                          Section("Deleted Files/Directories"),
                          IgnoreRulesPart({{"cache/", "today's rule, new since the snapshot: what it leaves out is not "
                                                      "compared"},
                                           {"*.tmp", "today's rule, new since the snapshot: what it leaves out is not "
                                                     "compared"}})}));
}

TEST_P(IgnoreRulesWalk, ARuleDroppedSinceTheSnapshotStillLeavesOutWhatItLeftOut) {
  std::string snapshot = TakeSnapshotOfC(RulesOf({"/cache/"}));
  Lines report = ReportOf(Find(snapshot));
  EXPECT_EQ(report, Join({Header(snapshot), Section("New Files"), Section("Modified Files"),
                          Section("Deleted Files/Directories"),
                          IgnoreRulesPart({{"/cache/", "the snapshot's rule, no longer in force: what it left out is "
                                                       "not compared"}})}));
}

INSTANTIATE_TEST_SUITE_P(ReadAhead, IgnoreRulesWalk, ::testing::Values(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("WalkAlone") : std::string("WithThreads");
                         });

class IgnoreRulesScene : public DriveScene, public ::testing::Test {};

// A report of a drive without rules keeps the form it always had.
TEST_F(IgnoreRulesScene, ADriveWithoutRulesGetsTheReportItAlwaysGot) {
  Put("a.txt", "a");
  std::string snapshot = TakeSnapshotOfC();
  EXPECT_EQ(ReportOf(Find(snapshot)), NoChanges(snapshot));
}

// The two snapshots' rules both apply: an entry that only one of them recorded is neither.
TEST_F(IgnoreRulesScene, DiffLeavesOutWhatEitherSnapshotsRulesLeftOut) {
  Put("a.txt", "a");
  Put("logs/1.log", "1");
  std::string older = TakeSnapshotOfC();
  Put("logs/2.log", "2");
  std::string newer = TakeSnapshotOfC(RulesOf({"logs/"}));
  RecordingHost diffHost;
  SnapshotDiffOutcome outcome =
      DiffSnapshots(platform, diffHost, {.oldPath = older, .newPath = newer, .reportDir = "D:\\Reports\\"});
  Lines report = LinesOf(outcome.reportPath);
  EXPECT_EQ(std::vector<std::string>(report.begin() + 3, report.end()),
            Join({Section("New Files"), Section("Modified Files"), Section("Deleted Files/Directories"),
                  IgnoreRulesPart({{"logs/", "the newer snapshot's rule only: what it left out is not compared"}})}));
}

// The saved rules of a drive: read back as written, a bad line named with its file, and the
// data folder left out of the drive that holds it.
TEST_F(IgnoreRulesScene, SavedRulesReadBackAndABadLineIsNamedWithItsFile) {
  platform.workingFolder = "D:\\";
  IgnoreRules rules = RulesOf({"#notes", "trailing\\ ", "*.tmp"});
  SaveDriveRules(platform, "C:\\", rules);
  EXPECT_EQ(SavedDriveRules(platform, "C:\\"), rules);

  work.WriteFile("Ignore Rules C.txt", "*.tmp\n[bad\n");
  IoError error = ExpectIoError([&] { (void)SavedDriveRules(platform, "C:\\"); });
  EXPECT_EQ(error.Path(), "D:\\Ignore Rules C.txt");
  EXPECT_EQ(error.Reason().rfind("line 2: \"[bad\" is no pattern", 0), 0u) << error.Reason();

  SaveDriveRules(platform, "C:\\", IgnoreRules());
  EXPECT_TRUE(SavedDriveRules(platform, "C:\\").Empty());
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "/Ignore Rules C.txt"));
}

// A pattern of many "**" costs a walk of a deep tree no more than one of a few: a matcher that
// went back on its choices took 28 s for one look 40 folders deep, and never polled meanwhile.
TEST_F(IgnoreRulesScene, AWalkOfADeepTreeUnderManyAnyDepthsEnds) {
  std::string chain;
  for (int depth = 0; depth < 60; ++depth) chain += "a/";
  Put(chain + "x", "x");
  Put(chain + "y", "y");
  IgnoreRules rules = RulesOf({"**/**/**/**/**/**/**/**/x", "**/a/**/a/**/a/**/a/**/a/**/a/**/y/"});
  Lines lines = LinesOf(TakeSnapshotOfC(rules));
  std::string deepest = "C:\\";
  for (int depth = 0; depth < 60; ++depth) deepest += "a\\";
  EXPECT_FALSE(Holds(lines, "File: " + deepest + "x"));
  EXPECT_TRUE(Holds(lines, "File: " + deepest + "y"));

  int polls = 0;
  host.escapeProbe = [&] { return ++polls > 30; };
  EXPECT_TRUE(Find(TakeSnapshotOfC(), {}, false, rules).cancelled) << "Escape is seen in the middle of the walk";
}

// The program's own files, where its data folder lies on the drive; the rest of the folder stays.
TEST_F(IgnoreRulesScene, TheProgramsOwnFilesAreLeftOutOfTheDriveThatHoldsThem) {
  for (const char* file : {"Driftmark [data]/Drive Letters.txt", "Driftmark [data]/Ignore Rules C.txt",
                           "Driftmark [data]/Deep Record C.txt", "Driftmark [data]/Signing Key C.txt",
                           "Driftmark [data]/Reports/r.txt",
                           "Driftmark [data]/notes.txt"})
    Put(file, "");
  platform.workingFolder = "C:\\Driftmark [data]\\";
  EXPECT_EQ(DriveRules(platform, "C:\\"),
            RulesOf({"/Driftmark \\[data]/Snapshots/", "/Driftmark \\[data]/Reports/",
                     "/Driftmark \\[data]/Drive Letters.txt", "/Driftmark \\[data]/Ignore Rules ?.txt",
                     "/Driftmark \\[data]/Deep Record ?.txt", "/Driftmark \\[data]/Signing Key ?.txt"}));
  EXPECT_TRUE(DriveRules(platform, "D:\\").Empty());

  std::string snapshot = TakeSnapshotOfC(DriveRules(platform, "C:\\"));
  Lines lines = LinesOf(snapshot);
  EXPECT_TRUE(Holds(lines, "File: C:\\Driftmark [data]\\notes.txt"));
  for (const char* own : {"File: C:\\Driftmark [data]\\Drive Letters.txt", "File: C:\\Driftmark [data]\\Ignore Rules C.txt",
                          "File: C:\\Driftmark [data]\\Deep Record C.txt",
                          "File: C:\\Driftmark [data]\\Signing Key C.txt",
                          "Directory: C:\\Driftmark [data]\\Reports\\",
                          "Directory: C:\\Driftmark [data]\\Snapshots\\"})
    EXPECT_FALSE(Holds(lines, own)) << own;
}

}  // namespace
}  // namespace driftmark
