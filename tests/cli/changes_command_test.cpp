#include <sys/stat.h>

#include <filesystem>

#include "cli_fixture.h"
#include "report/closing_part.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

constexpr const char* kReportName = "Changes Of C on 1962003, 143005.txt";

class ChangesCommandTest : public CliTest {
 protected:
  ChangesCommandTest() {
    scene.Put("kept.txt", "kept");
    scene.Put("gone.txt", "gone");
    snapshot = scene.TakeSnapshotOfC();
  }

  // One file deleted, one new.
  void Change() {
    std::filesystem::remove(scene.drive.Path() + "/gone.txt");
    scene.Put("new.txt", "new");
  }

  std::string ReportHost() { return scene.work.Path() + "/Reports/" + kReportName; }

  std::string snapshot;
};

TEST_F(ChangesCommandTest, AnUnchangedDriveExitsZeroAndPrintsTheReportsPath) {
  CliRun run = Cli({"changes", "C:"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReportHost() + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(scene.LinesOf(std::string("D:\\Reports\\") + kReportName), scene.NoChanges(snapshot));
}

TEST_F(ChangesCommandTest, ChangesFoundExitOneAndAreReported) {
  DirectoryRecord gone = *scene.platform.LookupFile("C:\\gone.txt");
  Change();
  CliRun run = Cli({"changes", "C:"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, ReportHost() + "\n");
  EXPECT_EQ(
      scene.LinesOf(std::string("D:\\Reports\\") + kReportName),
      Join({scene.Header(snapshot), Section("New Files", scene.NewEntry("C:\\new.txt")), Section("Modified Files"),
            Section("Deleted Files/Directories", scene.DeletedEntry("C:\\gone.txt", gone))}));
}

// A folder that could not be checked is said on standard error and counted, and the exit
// status is neither "no changes" nor "changes found", whatever the sections hold.
TEST_F(ChangesCommandTest, FoldersNotCheckedExitThree) {
  scene.Put("data/a.txt", "a");
  snapshot = scene.TakeSnapshotOfC();
  scene.platform.mountRoots.insert("C:\\data\\");
  CliRun run = Cli({"changes", "C:", "--json", "--snapshot", Host(snapshot)});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "{\"report\":\"" + ReportHost() + "\",\"new\":0,\"modified\":0,\"deleted\":0,\"not_checked\":1}\n");
  EXPECT_EQ(run.err, "driftmark-cli: not checked: " + scene.drive.Path() + "/data/: " + kMountedThereText +
                         "\ndriftmark-cli: 1 folder could not be checked: the report names them\n");
}

// Only the wanted sections are written, and only their entries count for the exit status.
TEST_F(ChangesCommandTest, OnlyTheWantedSectionsCount) {
  Change();
  CliRun modifiedOnly = Cli({"changes", "C:", "--modified", "-o", "-"});
  EXPECT_EQ(modifiedOnly.status, 0) << "a file deleted and one new, but none modified";
  EXPECT_EQ(LinesOfText(modifiedOnly.out), Join({scene.Header(snapshot), Section("Modified Files")}));

  CliRun newAndDeleted = Cli({"changes", "C:", "--new", "--deleted", "--json"});
  EXPECT_EQ(newAndDeleted.status, 1);
  EXPECT_EQ(newAndDeleted.out, "{\"report\":\"" + ReportHost() + "\",\"new\":1,\"modified\":null,\"deleted\":1,\"not_checked\":0}\n");
}

// The report in the Reports folder, in another folder, in a file of the user's and on
// standard output is one and the same.
TEST_F(ChangesCommandTest, EveryOutputHoldsTheSameReport) {
  Change();
  ASSERT_EQ(Cli({"changes", "C:"}).status, 1);
  std::string report = ReadBytes(ReportHost());

  std::string folder = scene.work.MakeFolder("other");
  CliRun inFolder = Cli({"changes", "C:", "--dir", folder});
  EXPECT_EQ(inFolder.out, folder + "/" + kReportName + "\n");
  EXPECT_EQ(ReadBytes(folder + "/" + kReportName), report);

  std::string file = scene.work.Path() + "/mine.txt";
  CliRun inFile = Cli({"changes", "C:", "-o", file});
  EXPECT_EQ(inFile.status, 1);
  EXPECT_EQ(inFile.out, file + "\n");
  EXPECT_EQ(ReadBytes(file), report);

  CliRun onStandardOutput = Cli({"changes", "C:", "-o", "-"});
  EXPECT_EQ(onStandardOutput.status, 1);
  EXPECT_EQ(onStandardOutput.out, report);
  EXPECT_EQ(onStandardOutput.err, "");
}

TEST_F(ChangesCommandTest, SnapshotNamesAFileOrAFolderToTakeTheNewestFrom) {
  std::string folder = scene.work.MakeFolder("kept");
  std::filesystem::rename(Host(snapshot), folder + "/older.txt");
  scene.work.WriteFile("kept/not-a-snapshot.txt", "1\r\n\r\nDirectory: D:\\\r\n");
  CliRun none = Cli({"changes", "C:"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "driftmark-cli: no snapshot of C: in " + scene.work.Path() +
                          "/Snapshots/; take one with: driftmark-cli snapshot C:\n");

  for (const std::string& named : {folder + "/older.txt", folder}) {
    CliRun run = Cli({"changes", "C:", "--snapshot", named, "-o", "-"});
    EXPECT_EQ(run.status, 0) << named << ": " << run.err;
    EXPECT_EQ(LinesOfText(run.out)[1], "Report of Changes on C:\\ as at " + ShortDateText(scene.platform.now) +
                                           " compared against \"older.txt\"");
  }

  CliRun otherDrive = Cli({"changes", "C:", "--snapshot", folder + "/not-a-snapshot.txt"});
  EXPECT_EQ(otherDrive.status, 2);
  EXPECT_EQ(otherDrive.err, "driftmark-cli: " + folder + "/not-a-snapshot.txt: a snapshot of D:\\ (" +
                                 scene.work.Path() + "), not of C:\\ (" + scene.drive.Path() + ")\n");
  std::string report = scene.work.WriteFile("kept/report.txt", "--\r\nReport of Changes on C:\\ as at now\r\n--\r\n");
  CliRun aReport = Cli({"changes", "C:", "--snapshot", report});
  EXPECT_EQ(aReport.status, 2);
  EXPECT_EQ(aReport.err, "driftmark-cli: " + report +
                             ": this is a report of changes (\"Report of Changes on C:\\ as at now\"), which Find "
                             "Changes writes, not a snapshot\n");
  EXPECT_TRUE(FilesIn("Reports").empty()) << "the begun report is removed";
}

// A cancel, as Stop in the window, leaves no report: neither in Reports nor in a file of the
// user's.
TEST_F(ChangesCommandTest, ACancelledPassLeavesNoReport) {
  scene.Put("sub/late.txt", "late");
  scene.platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\sub\\late.txt") cancel = true;
  };
  std::string file = scene.work.Path() + "/mine.txt";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"changes", "C:"}, std::vector<std::string>{"changes", "C:", "-o", file}}) {
    cancel = false;
    CliRun run = Cli(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "driftmark-cli: cancelled: no report written\n");
  }
  EXPECT_TRUE(FilesIn("Reports").empty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

// -o FILE puts the report in the place of a regular file of that name once whole: a cancel
// leaves the old file as it was, and a FIFO, a device or a link of that name is refused
// before anything is walked, neither opened nor replaced.
TEST_F(ChangesCommandTest, OutputFileIsReplacedWholeAndOnlyARegularFile) {
  std::string file = scene.work.WriteFile("mine.txt", "the old report");
  scene.Put("sub/late.txt", "late");
  scene.platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\sub\\late.txt") cancel = true;
  };
  EXPECT_EQ(Cli({"changes", "C:", "-o", file}).status, 2);
  EXPECT_EQ(ReadBytes(file), "the old report");
  cancel = false;
  scene.platform.beforeLookup = nullptr;
  EXPECT_EQ(Cli({"changes", "C:", "-o", file}).status, 1);
  EXPECT_EQ(LinesOfText(ReadBytes(file))[1].rfind("Report of Changes on C:\\", 0), 0u);

  std::string fifo = scene.work.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string link = scene.work.Path() + "/link";
  std::filesystem::create_symlink(file, link);
  for (const std::string& path : {fifo, link}) {
    CliRun refused = Cli({"changes", "C:", "-o", path});
    EXPECT_EQ(refused.status, 2) << path;
    EXPECT_EQ(refused.err, "driftmark-cli: " + path +
                               ": not a regular file, which is all that a new file may replace\n");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// Folders not checked decide the exit status whatever the sections list: a report of changes
// that names one exits 3, as one without changes does, on every output.
TEST_F(ChangesCommandTest, ChangesBesideFoldersNotCheckedExitThree) {
  scene.Put("data/a.txt", "a");
  snapshot = scene.TakeSnapshotOfC();
  Change();
  scene.platform.mountRoots.insert("C:\\data\\");
  for (const std::vector<std::string>& output :
       {std::vector<std::string>{"--json"}, {"-o", "-"}, {"--format", "ndjson"}}) {
    std::vector<std::string> arguments{"changes", "C:", "--snapshot", Host(snapshot)};
    arguments.insert(arguments.end(), output.begin(), output.end());
    CliRun run = Cli(arguments);
    EXPECT_EQ(run.status, 3) << output[0] << ": " << run.err;
    if (output[0] == "--json") {
      EXPECT_EQ(run.out, "{\"report\":\"" + ReportHost() + "\",\"new\":1,\"modified\":0,\"deleted\":1,\"not_checked\":1}\n");
    }
  }
}

// -o and --metrics never name a file of the program's own that the run reads: the snapshot's
// record and deep record (whose loss would make every later comparison of the drive fail),
// the letter table and the drive's saved rules. Each stays as it was, and the drive still
// compares.
TEST_F(ChangesCommandTest, TheProgramsOwnFilesAreNeverWrittenOver) {
  CliRun deep = Cli({"snapshot", "C:", "--deep"});
  ASSERT_EQ(deep.status, 0) << deep.err;
  std::string taken = deep.out.substr(0, deep.out.size() - 1);
  std::string letters = scene.work.WriteFile("Drive Letters.txt", "the letters");
  std::string rules = scene.work.WriteFile("Ignore Rules C.txt", "*.tmp\n");
  struct Own {
    std::string path;
    std::string what;
  };
  for (const Own& own : {Own{taken + ".record", "the record of a snapshot"},
                         Own{taken + ".deep", "the deep record of a snapshot"},
                         Own{letters, "the table of drive letters"}, Own{rules, "the drive's saved rules"}}) {
    std::string bytes = ReadBytes(own.path);
    bool ofSnapshot = own.what.find("snapshot") != std::string::npos;
    for (std::string option : {"-o", "--metrics"}) {
      CliRun refused = Cli({"changes", "C:", "--snapshot", taken, option, own.path});
      EXPECT_EQ(refused.status, 2) << option << " " << own.path;
      std::string written = option == "-o" ? "the report" : "the metrics";
      std::string source = !ofSnapshot ? "" : option == "-o" ? " it is made from" : " the report is made from";
      EXPECT_EQ(refused.err, "driftmark-cli: " + own.path + ": " + written + " would be written over " + own.what +
                                 source + "\n");
      EXPECT_EQ(ReadBytes(own.path), bytes) << option << " " << own.path;
    }
  }
  EXPECT_TRUE(FilesIn("Reports").empty());
  CliRun again = Cli({"changes", "C:"});
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
}  // namespace driftmark::testing
