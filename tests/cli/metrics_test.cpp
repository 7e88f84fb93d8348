#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "cli/run_summary.h"
#include "cli_fixture.h"
#include "support/case_names.h"
#include "support/fifo_watchdog.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using MetricsTest = CliTest;

// The lines of a gauge, its value a regular expression.
std::string Gauge(const std::string& name, const std::string& help, const std::string& labels,
                  const std::string& value) {
  return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + labels + " " + value + "\n";
}

TEST_F(MetricsTest, AChangesRunWritesEveryNumberLabelledWithTheDrive) {
  scene.Put("kept.txt", "kept");
  scene.TakeSnapshotOfC();
  scene.Put("sub/new.txt", "new");
  std::string metrics = scene.work.MakeFolder("textfile") + "/driftmark.prom";
  CliRun run = Cli({"changes", "C:", "--metrics", metrics});
  EXPECT_EQ(run.status, 1) << run.err;
  std::string labels = "\\{command=\"changes\",drive=\"C:\",mount_point=\"" + scene.drive.Path() + "\"\\}";
  std::string expected =
      Gauge("driftmark_new_entries", "Files and folders that the last run listed as new\\.", labels, "2") +
      Gauge("driftmark_modified_entries", "Files that the last run listed as modified\\.", labels, "0") +
      Gauge("driftmark_deleted_entries", "Files and folders that the last run listed as deleted\\.", labels, "0") +
      Gauge("driftmark_folders_not_checked",
            "Folders that the last run's report names as not read fully or not checked\\.", labels, "0") +
      Gauge("driftmark_walked_files", "Files that the last run found on the drive\\.", labels, "2") +
      Gauge("driftmark_walked_folders", "Folders that the last run found on the drive, its root included\\.", labels,
            "2") +
      Gauge("driftmark_scan_duration_seconds", "How long the last run's scan took\\.", labels, "[0-9]+\\.[0-9]{3}") +
      Gauge("driftmark_scan_end_timestamp_seconds", "When the last run's scan ended, in seconds since 1970\\.", labels,
            "1[0-9]{9}\\.[0-9]{3}");
  std::string written = ReadBytes(metrics);
  EXPECT_TRUE(std::regex_match(written, std::regex(expected))) << written;
  EXPECT_EQ(ListingOrder(scene.work.Path() + "/textfile"), std::vector<std::string>{"driftmark.prom"})
      << "written whole: no temporary file left";
}

// node_exporter's collector runs as a user of its own: the file is made as a report is, for
// others to read as far as the umask lets them, whether new or in the place of an older one,
// and whether it waits unnamed or under a hidden name until it is whole.
TEST_F(MetricsTest, AreReadableByOthersAsTheUmaskAllows) {
  scene.Put("kept.txt", "kept");
  scene.TakeSnapshotOfC();
  std::string metrics = scene.work.Path() + "/driftmark.prom";
  struct UsualUmask {
    mode_t before = umask(022);
    ~UsualUmask() { umask(before); }
  } usualUmask;
  for (bool hiddenNamesOnly : {false, true}) {
    scene.platform.hiddenNamesOnly = hiddenNamesOnly;
    for (const char* command : {"snapshot", "changes"}) {
      SCOPED_TRACE(std::string(command) + (hiddenNamesOnly ? ", hidden names" : ", unnamed"));
      EXPECT_EQ(Cli({command, "C:", "--metrics", metrics}).status, 0);
      struct stat status {};
      ASSERT_EQ(stat(metrics.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0644u);
    }
  }
}

// What may have the name that --metrics gives; the place of nothing but a regular file is
// taken. make returns why it cannot be made here, or "".
struct MetricsInTheWay {
  const char* label;
  std::function<std::string(const TempFolder& work, const std::string& path)> make;
};

class MetricsInTheWayTest : public MetricsTest, public ::testing::WithParamInterface<MetricsInTheWay> {};

// Refused before anything is walked, as -o refuses it, and left as it was: a device node that
// a root's run would have replaced (/dev/stdout is a link), a FIFO, a link, a folder.
TEST_P(MetricsInTheWayTest, IsRefusedBeforeTheWalkAndLeftAsItWas) {
  scene.Put("kept.txt", "kept");
  std::string snapshot = Host(scene.TakeSnapshotOfC());
  std::string path = scene.work.Path() + "/driftmark.prom";
  std::string cannot = GetParam().make(scene.work, path);
  if (!cannot.empty()) GTEST_SKIP() << cannot;
  struct stat before {};
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  std::vector<std::string> snapshotsBefore = FilesIn("Snapshots");

  for (std::vector<std::string> arguments : {std::vector<std::string>{"snapshot", "C:"},
                                             std::vector<std::string>{"changes", "C:"},
                                             std::vector<std::string>{"diff", snapshot, snapshot}}) {
    SCOPED_TRACE(arguments[0]);
    arguments.insert(arguments.end(), {"--metrics", path});
    CliRun run;
    EXPECT_TRUE(FinishesWithoutHanging({path}, [&] { run = Cli(arguments); })) << "opened what has the name";
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "driftmark-cli: " + path + ": not a regular file, which is all that a new file may replace\n");
  }
  EXPECT_EQ(FilesIn("Snapshots"), snapshotsBefore) << "nothing walked";
  EXPECT_EQ(FilesIn("Reports"), std::vector<std::string>{}) << "nothing walked";
  struct stat after {};
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  if (S_ISLNK(before.st_mode)) {
    EXPECT_EQ(ReadBytes(scene.work.Path() + "/target.prom"), "the collector's own");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MetricsInTheWayTest,
    ::testing::Values(
        MetricsInTheWay{"a device",
                        [](const TempFolder&, const std::string& path) -> std::string {
                          // The null device's numbers, as "mknod nulldev c 1 3" makes it.
                          if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return "";
                          return std::string("mknod is refused here: ") + std::strerror(errno);
                        }},
        MetricsInTheWay{"a FIFO",
                        [](const TempFolder&, const std::string& path) -> std::string {
                          MakeFifo(path);
                          return "";
                        }},
        MetricsInTheWay{"a link",
                        [](const TempFolder& work, const std::string& path) -> std::string {
                          std::filesystem::create_symlink(work.WriteFile("target.prom", "the collector's own"), path);
                          return "";
                        }},
        MetricsInTheWay{"a folder", [](const TempFolder& work, const std::string&) -> std::string {
                          work.MakeFolder("driftmark.prom");
                          return "";
                        }}),
    LabelName());

// The report and the metrics in one file would leave only the metrics, under the path that
// standard output gives as the report's.
TEST_F(MetricsTest, NeverTakeTheReportsPlace) {
  scene.Put("kept.txt", "kept");
  scene.TakeSnapshotOfC();
  std::string file = scene.work.Path() + "/both.txt";
  CliRun run = Cli({"changes", "C:", "-o", file, "--metrics", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "driftmark-cli: " + file + ": the metrics would be written over the report\n");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Metrics that cannot be written once the report is whole (a full disk) leave the report,
// which is printed as ever; the run ends in trouble, naming the metrics file.
TEST_F(MetricsTest, MetricsThatCannotBeWrittenLeaveTheWholeReportPrinted) {
  scene.Put("kept.txt", "kept");
  scene.platform.failWritesAfter["full.prom"] = 5;
  std::string metrics = scene.work.Path() + "/full.prom";
  const std::string problem = ": the metrics cannot be written: " + std::string(std::strerror(ENOSPC));
  CliRun snapshot = Cli({"snapshot", "C:", "--metrics", metrics});
  EXPECT_EQ(snapshot.status, 2);
  EXPECT_EQ(snapshot.err, "driftmark-cli: " + metrics + problem + "; the snapshot is whole\n");
  ASSERT_EQ(FilesIn("Snapshots").size(), 2u) << "the snapshot and its record";
  EXPECT_EQ(snapshot.out, Host("D:\\Snapshots\\" + FilesIn("Snapshots").front()) + "\n");
  CliRun changes = Cli({"changes", "C:", "--metrics", metrics});
  EXPECT_EQ(changes.status, 2);
  EXPECT_EQ(changes.err, "driftmark-cli: " + metrics + problem + "; the report is whole\n");
  ASSERT_EQ(FilesIn("Reports").size(), 1u);
  EXPECT_EQ(changes.out, Host("D:\\Reports\\" + FilesIn("Reports").front()) + "\n");
  EXPECT_FALSE(std::filesystem::exists(metrics));
}

TEST_F(MetricsTest, ASnapshotHasNoSectionsAndADiffNoWalk) {
  RunSummary snapshot{"snapshot", "C:", "/", {}, WalkCounts{3, 7, false, {}}, 2, 1.5, 1000000000.25};
  std::string text = MetricsText(snapshot);
  EXPECT_EQ(text.find("_entries"), std::string::npos);
  EXPECT_NE(text.find("driftmark_folders_not_checked{command=\"snapshot\",drive=\"C:\",mount_point=\"/\"} 2\n"),
            std::string::npos)
      << "the folders the snapshot could not read";
  EXPECT_NE(text.find("driftmark_walked_files{command=\"snapshot\",drive=\"C:\",mount_point=\"/\"} 7\n"),
            std::string::npos);
  EXPECT_NE(text.find("driftmark_scan_end_timestamp_seconds{command=\"snapshot\",drive=\"C:\",mount_point=\"/\"} "
                      "1000000000.250\n"),
            std::string::npos);

  ChangeCounts diffCounts{.newEntries = 1, .modifiedEntries = std::nullopt, .deletedEntries = 0, .deepChanges = {}};
  RunSummary diff{"diff", "D:", "", diffCounts, {}, 2, 0, 0};
  text = MetricsText(diff);
  EXPECT_EQ(text.find("walked"), std::string::npos);
  EXPECT_EQ(text.find("modified"), std::string::npos) << "a section not wanted has no number";
  EXPECT_NE(text.find("driftmark_new_entries{command=\"diff\",drive=\"D:\",mount_point=\"\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("driftmark_folders_not_checked{command=\"diff\",drive=\"D:\",mount_point=\"\"} 2\n"),
            std::string::npos);
}

TEST_F(MetricsTest, AMountPointIsEscapedAsTheFormatAsks) {
  RunSummary summary{"changes", "E:", "/mnt/a \"b\"\\c\nd", {}, {}, 0, 0, 0};
  EXPECT_NE(MetricsText(summary).find("{command=\"changes\",drive=\"E:\",mount_point=\"/mnt/a \\\"b\\\"\\\\c\\nd\"}"),
            std::string::npos)
      << MetricsText(summary);
}

TEST_F(MetricsTest, JsonKeepsEveryPathOnOneLine) {
  EXPECT_EQ(
      JsonSummary("/r/a \"b\"\n.txt",
                  {.newEntries = 2, .modifiedEntries = 0, .deletedEntries = std::nullopt, .deepChanges = {}}, 3),
      "{\"report\":\"/r/a \\\"b\\\"\\n.txt\",\"new\":2,\"modified\":0,\"deleted\":null,\"not_checked\":3}");
  EXPECT_EQ(JsonSummary("/r/\xff.txt", {}, 0),
            "{\"report\":\"/r/\xef\xbf\xbd.txt\",\"new\":null,\"modified\":null,\"deleted\":null,\"not_checked\":0}");
}

}  // namespace
}  // namespace driftmark::testing
