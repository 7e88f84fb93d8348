#include <regex>

#include "cli/run_summary.h"
#include "cli_fixture.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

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

TEST_F(MetricsTest, ASnapshotHasNoSectionsAndADiffNoWalk) {
  RunSummary snapshot{"snapshot", "C:", "/", {}, WalkCounts{3, 7, false, {}}, 1.5, 1000000000.25};
  std::string text = MetricsText(snapshot);
  EXPECT_EQ(text.find("_entries"), std::string::npos);
  EXPECT_NE(text.find("driftmark_walked_files{command=\"snapshot\",drive=\"C:\",mount_point=\"/\"} 7\n"),
            std::string::npos);
  EXPECT_NE(text.find("driftmark_scan_end_timestamp_seconds{command=\"snapshot\",drive=\"C:\",mount_point=\"/\"} "
                      "1000000000.250\n"),
            std::string::npos);

  RunSummary diff{"diff", "D:", "", {.newEntries = 1, .modifiedEntries = std::nullopt, .deletedEntries = 0}, {}, 0, 0};
  text = MetricsText(diff);
  EXPECT_EQ(text.find("walked"), std::string::npos);
  EXPECT_EQ(text.find("modified"), std::string::npos) << "a section not wanted has no number";
  EXPECT_NE(text.find("driftmark_new_entries{command=\"diff\",drive=\"D:\",mount_point=\"\"} 1\n"), std::string::npos);
}

TEST_F(MetricsTest, AMountPointIsEscapedAsTheFormatAsks) {
  RunSummary summary{"changes", "E:", "/mnt/a \"b\"\\c\nd", {}, {}, 0, 0};
  EXPECT_NE(MetricsText(summary).find("{command=\"changes\",drive=\"E:\",mount_point=\"/mnt/a \\\"b\\\"\\\\c\\nd\"}"),
            std::string::npos)
      << MetricsText(summary);
}

TEST_F(MetricsTest, JsonKeepsEveryPathOnOneLine) {
  EXPECT_EQ(JsonSummary("/r/a \"b\"\n.txt", {.newEntries = 2, .modifiedEntries = 0, .deletedEntries = std::nullopt}),
            "{\"report\":\"/r/a \\\"b\\\"\\n.txt\",\"new\":2,\"modified\":0,\"deleted\":null}");
  EXPECT_EQ(JsonSummary("/r/\xff.txt", {}),
            "{\"report\":\"/r/\xef\xbf\xbd.txt\",\"new\":null,\"modified\":null,\"deleted\":null}");
}

}  // namespace
}  // namespace driftmark::testing
