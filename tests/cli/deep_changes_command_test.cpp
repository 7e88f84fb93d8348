// What a deep record shows changed reaches the command line's outputs for scripts: each
// modified file's ndjson event names the items, and --json and the metrics count the modified
// files by kind; without a deep record there is nothing to count, which is not zero: their
// output is as it always was.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <thread>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "jq_lines.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

using Json = nlohmann::json;

class DeepChangesCommandTest : public CliTest {
 protected:
  DeepChangesCommandTest() {
    file = scene.Put("a.txt", "alpha");
    scene.Put("b.txt", "beta");
    EXPECT_EQ(chmod(file.c_str(), 0644), 0);
  }

  // A deep snapshot, then the setuid bit set on a.txt once the clock of change times moved on.
  void SnapshotThenSetuid(std::vector<std::string> snapshot = {"snapshot", "C:", "--deep"}) {
    CliRun run = Cli(snapshot);
    ASSERT_EQ(run.status, 0) << run.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(chmod(file.c_str(), 04755), 0);
  }

  std::string file;
};

TEST_F(DeepChangesCommandTest, TheEventOfAModifiedFileNamesWhatChanged) {
  SnapshotThenSetuid();
  CliRun run = Cli({"changes", "C:", "--format", "ndjson"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<Json> events = CheckedByJq(run.out);
  ASSERT_EQ(events.size(), 1u) << run.out;
  Json event = events[0];
  EXPECT_EQ(event["driftmark"]["path"], "C:\\a.txt");
  EXPECT_EQ(event["event"]["action"], "updated");
  EXPECT_EQ(event["driftmark"]["changed"], Json::parse(R"([{"kind":"mode","detail":"mode 0644 -> 4755"},
                                                           {"kind":"change_time","detail":"change time"}])"));
}

// A link target is bytes: escaped in the report where it holds a control byte, and a byte that
// is no UTF-8 written as a name's is, so that the line stays JSON.
TEST_F(DeepChangesCommandTest, ALinkTargetOfAnyBytesIsValidJson) {
  std::string link = scene.drive.Path() + "/link";
  ASSERT_EQ(symlink("a.txt", link.c_str()), 0);
  ASSERT_EQ(Cli({"snapshot", "C:", "--deep"}).status, 0);
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink("b\x01\xff", link.c_str()), 0);
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "--modified"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<Json> events = CheckedByJq(run.out);
  ASSERT_EQ(events.size(), 1u) << run.out;
  Json event = events[0];
  ASSERT_TRUE(event["driftmark"].contains("changed")) << run.out;
  Json items = event["driftmark"]["changed"];
  EXPECT_EQ(items[0], (Json{{"kind", "link_target"}, {"detail", "link target a.txt -> b\\001\xEF\x83\xBF"}})) << run.out;
}

// A target is any bytes, "; " and the text of an item included: the event names what the
// comparison found, item for item, whatever the target reads as.
TEST_F(DeepChangesCommandTest, ALinkTargetThatReadsAsItemsIsOneItem) {
  std::string link = scene.drive.Path() + "/link";
  ASSERT_EQ(symlink("a.txt", link.c_str()), 0);
  ASSERT_EQ(Cli({"snapshot", "C:", "--deep"}).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink("x; change time", link.c_str()), 0);
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "--modified"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<Json> events = CheckedByJq(run.out, R"(.file.type == "symlink" and .file.target_path == "x; change time")");
  ASSERT_EQ(events.size(), 1u) << run.out;
  Json items = events[0]["driftmark"]["changed"];
  ASSERT_GE(items.size(), 2u) << run.out;
  EXPECT_EQ(items.front(), (Json{{"kind", "link_target"}, {"detail", "link target a.txt -> x; change time"}})) << run.out;
  EXPECT_EQ(items.back(), (Json{{"kind", "change_time"}, {"detail", "change time"}})) << run.out;
  EXPECT_EQ(std::count(items.begin(), items.end(), items.back()), 1) << run.out;
}

TEST_F(DeepChangesCommandTest, JsonAndMetricsCountModifiedFilesByKind) {
  SnapshotThenSetuid();
  std::string metrics = scene.work.Path() + "/driftmark.prom";
  CliRun run = Cli({"changes", "C:", "--json", "--metrics", metrics});
  EXPECT_EQ(run.status, 1) << run.err;
  Json summary = Json::parse(run.out);
  EXPECT_EQ(summary["modified"], 1);
  EXPECT_EQ(summary["changed"], Json::parse(R"({"contents":0,"mode":1,"owner":0,"group":0,"link_target":0,
                                                "inode":0,"links":0,"change_time":1})"));
  std::string labels = "command=\"changes\",drive=\"C:\",mount_point=\"" + scene.drive.Path() + "\"";
  std::string written = ReadBytes(metrics);
  for (auto [kind, count] : {std::pair{"mode", 1}, {"change_time", 1}, {"owner", 0}, {"contents", 0}})
    EXPECT_NE(written.find("driftmark_deep_changed_entries{" + labels + ",kind=\"" + kind + "\"} " +
                           std::to_string(count) + "\n"),
              std::string::npos)
        << kind << "\n" << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n') - std::count(written.begin(), written.end(), '#'), 8 + 8)
      << "eight series of kinds beside the eight numbers of a run\n" << written;
  // The exposition as Prometheus' own tool judges it, where that is installed.
  ToolRun promtool =
      RunTool({"sh", "-c", "! command -v promtool >/dev/null || promtool check metrics <\"$0\"", metrics});
  EXPECT_EQ(promtool.status, 0) << promtool.output;
}

// A folder whose mode changed counts and is named as a modified file is: in the JSON line's
// counts, the metrics' series and an "updated" event of type dir that names what changed.
TEST_F(DeepChangesCommandTest, AFolderWhoseModeChangedIsCountedAndNamedLikeAFile) {
  std::string folder = scene.drive.Path() + "/cron.d";
  scene.Put("cron.d/job", "job");
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(Cli({"snapshot", "C:", "--deep"}).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  std::string metrics = scene.work.Path() + "/driftmark.prom";
  CliRun run = Cli({"changes", "C:", "--json", "--metrics", metrics});
  EXPECT_EQ(run.status, 1) << run.err;
  Json summary = Json::parse(run.out);
  EXPECT_EQ(summary["modified"], 1) << run.out;
  EXPECT_EQ(summary["changed"]["mode"], 1) << run.out;
  EXPECT_EQ(summary["changed"]["change_time"], 0) << run.out;
  std::string labels = "command=\"changes\",drive=\"C:\",mount_point=\"" + scene.drive.Path() + "\"";
  std::string written = ReadBytes(metrics);
  EXPECT_NE(written.find("driftmark_modified_entries{" + labels + "} 1\n"), std::string::npos) << written;
  EXPECT_NE(written.find("driftmark_deep_changed_entries{" + labels + ",kind=\"mode\"} 1\n"), std::string::npos)
      << written;

  CliRun events = Cli({"changes", "C:", "--format", "ndjson"});
  EXPECT_EQ(events.status, 1) << events.err;
  std::vector<Json> lines = CheckedByJq(events.out, R"(.file.type == "dir" and .event.action == "updated")");
  ASSERT_EQ(lines.size(), 1u) << events.out;
  EXPECT_EQ(lines[0]["driftmark"]["path"], "C:\\cron.d\\");
  EXPECT_EQ(lines[0]["file"]["mode"], "0777") << events.out;
  EXPECT_EQ(lines[0]["driftmark"]["old"]["mode"], "0755") << events.out;
  EXPECT_EQ(lines[0]["driftmark"]["changed"], Json::parse(R"([{"kind":"mode","detail":"mode 0755 -> 0777"}])"));
}

// The same with the snapshot alone: neither the JSON line nor the metrics count by kind.
TEST_F(DeepChangesCommandTest, WithoutADeepRecordThereIsNothingToCount) {
  SnapshotThenSetuid({"snapshot", "C:"});
  std::string metrics = scene.work.Path() + "/driftmark.prom";
  CliRun run = Cli({"changes", "C:", "--json", "--metrics", metrics});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(Json::parse(run.out).contains("changed")) << run.out;
  EXPECT_EQ(ReadBytes(metrics).find("driftmark_deep_changed_entries"), std::string::npos);
}

// A file whose bytes cannot be read, at the snapshot and since: each comparison names it as
// not checked, with the reason, and ends with the status that says so; never as an "updated"
// event or a modified file of the counts, run after run.
TEST_F(DeepChangesCommandTest, AFileWhoseBytesCannotBeReadIsNotCheckedNotModified) {
  scene.platform.failingReads["C:\\a.txt"] = EACCES;
  ASSERT_EQ(Cli({"snapshot", "C:", "--deep", "--contents"}).status, 3);
  std::string said = "driftmark-cli: not checked: " + scene.drive.Path() +
                     "/a.txt: its bytes could not be compared (contents not read: Permission denied)";
  for (int run = 0; run < 2; ++run) {
    CliRun json = Cli({"changes", "C:", "--json"});
    EXPECT_EQ(json.status, 3) << json.err;
    Json counts = Json::parse(json.out);
    EXPECT_EQ(counts["modified"], 0) << json.out;
    EXPECT_EQ(counts["not_checked"], 1) << json.out;
    EXPECT_NE(json.err.find(said), std::string::npos) << json.err;
    CliRun events = Cli({"changes", "C:", "--format", "ndjson"});
    EXPECT_EQ(events.status, 3) << events.err;
    EXPECT_EQ(events.out, "");
  }
}

}  // namespace
}  // namespace driftmark::testing
