#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "jq_lines.h"
#include "platform/machine_names.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

using Json = nlohmann::json;

// The bytes of a name written into JSON, as the manual page tells a reader to get them back:
// each character from U+F000 to U+F0FF is the byte of its low eight bits.
std::string NameBytes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (byte(i) == 0xEF && i + 2 < text.size() && (byte(i + 1) & 0xFC) == 0x80) {
      bytes += static_cast<char>(((byte(i + 1) & 0x03) << 6) | (byte(i + 2) & 0x3F));
      i += 3;
    } else {
      bytes += text[i++];
    }
  }
  return bytes;
}

// The objects by their drive-form paths.
std::map<std::string, Json> ByPath(const std::vector<Json>& objects) {
  std::map<std::string, Json> byPath;
  for (const Json& object : objects) byPath[object["driftmark"]["path"].get<std::string>()] = object;
  return byPath;
}

class ChangeEventsTest : public CliTest {
 protected:
  ChangeEventsTest() {
    scene.Put("kept.txt", "kept");
    scene.Put("gone.txt", "gone");
    scene.Put("grows.txt", "small");
    scene.Put("old/inside.txt", "inside");
    snapshot = scene.TakeSnapshotOfC();
    std::filesystem::remove(scene.drive.Path() + "/gone.txt");
    std::filesystem::remove_all(scene.drive.Path() + "/old");
    scene.Put("grows.txt", "larger now");
    scene.Put("new/a.txt", "a");
  }

  std::string snapshot;
};

TEST_F(ChangeEventsTest, EachNewModifiedOrDeletedEntryIsOneLineOfJson) {
  CliRun run = Cli({"changes", "C:", "--format", "ndjson"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out));
  std::map<std::string, std::string> actions;
  for (const auto& [path, event] : events) actions[path] = event["event"]["action"];
  EXPECT_EQ(actions, (std::map<std::string, std::string>{{"C:\\gone.txt", "deleted"},
                                                         {"C:\\grows.txt", "updated"},
                                                         {"C:\\old\\", "deleted"},
                                                         {"C:\\old\\inside.txt", "deleted"},
                                                         {"C:\\new\\", "created"},
                                                         {"C:\\new\\a.txt", "created"}}));
  // No report goes into Reports: the lines stand for it.
  EXPECT_TRUE(FilesIn("D:\\Reports\\").empty());

  const Json& grown = events["C:\\grows.txt"];
  EXPECT_EQ(grown["event"]["type"], Json::array({"change"}));
  EXPECT_EQ(grown["file"]["path"], scene.drive.Path() + "/grows.txt");
  EXPECT_EQ(grown["file"]["type"], "file");
  EXPECT_EQ(grown["file"]["size"], 10);
  EXPECT_EQ(grown["file"]["mtime"], "2003-06-19T14:30:05.000+00:00");
  EXPECT_EQ(grown["driftmark"]["old"]["size"], 5);
  EXPECT_EQ(grown["driftmark"]["old"]["attribute_code"], "[-----A---]");
  EXPECT_EQ(grown["driftmark"]["drive"], (Json{{"letter", "C:"}, {"mount_point", scene.drive.Path()}}));

  const Json& gone = events["C:\\gone.txt"];
  EXPECT_EQ(gone["file"]["size"], 4);
  EXPECT_FALSE(gone["driftmark"].contains("old"));
  EXPECT_EQ(events["C:\\old\\"]["file"], (Json{{"path", scene.drive.Path() + "/old/"}, {"type", "dir"}}));
  EXPECT_EQ(events["C:\\new\\a.txt"]["file"]["size"], 1);
}

// Times are local time with the offset in force then: a snapshot's times are read as the
// zone's local time.
TEST_F(ChangeEventsTest, TimesCarryTheirZonesOffset) {
  ZoneGuard berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "--deleted", "--snapshot", Host(snapshot)});
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out));
  EXPECT_EQ(events["C:\\gone.txt"]["file"]["mtime"], "2003-06-19T14:30:05.000+02:00") << run.out;
}

TEST_F(ChangeEventsTest, DiffTellsTheSameChangesAsFindChanges) {
  scene.platform.now.second += 1;
  std::string newer = scene.TakeSnapshotOfC();
  CliRun changes = Cli({"changes", "C:", "--format", "ndjson", "--snapshot", Host(snapshot)});
  CliRun diff = Cli({"diff", Host(snapshot), Host(newer), "--format", "ndjson"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  std::map<std::string, Json> fromChanges = ByPath(CheckedByJq(changes.out));
  std::map<std::string, Json> fromDiff = ByPath(CheckedByJq(diff.out));
  // The newer snapshot lists itself as new; the drive lists it too.
  EXPECT_EQ(fromDiff, fromChanges);
}

// diff looks nothing up: a crafted snapshot's entry that is no path of the drive, bytes that
// are no UTF-8 in its place of the letter, still makes a line of JSON.
TEST_F(CliTest, DiffOfACraftedSnapshotStillWritesJson) {
  const std::string details = "FS: 1 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: 1-1-2003 MDTime: 0:0:0:0";
  std::string older = scene.work.WriteFile("older.txt", "1000\r\n\r\nDirectory: C:\\\r\nFile: \xff\xfe\\x\r\n" +
                                                            details + "\r\nFile: C:\\\xc3\r\n1\r\n");
  std::string newer = scene.work.WriteFile("newer.txt", "1000\r\n\r\nDirectory: C:\\\r\n");
  CliRun run = Cli({"diff", older, newer, "--format", "ndjson"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out));
  ASSERT_EQ(events.size(), 2u) << run.out;
  std::map<std::string, Json> byBytes;
  for (const auto& [path, event] : events) byBytes[NameBytes(path)] = event;
  const Json& offDrive = byBytes["\xff\xfe\\x"];
  EXPECT_FALSE(offDrive["file"].contains("path")) << offDrive.dump();
  EXPECT_EQ(offDrive["file"]["size"], 1);
  const Json& damaged = byBytes["C:\\\xc3"];
  EXPECT_EQ(NameBytes(damaged["file"]["path"]), scene.drive.Path() + "/\xc3");
  EXPECT_FALSE(damaged["file"].contains("mtime")) << damaged.dump();  // a details line without times
}

TEST_F(ChangeEventsTest, OutputFileIsWrittenWholeAndNamed) {
  std::string file = scene.work.Path() + "/changes.ndjson";
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "-o", file, "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  Json summary = Json::parse(run.out);
  EXPECT_EQ(summary["report"], file);
  EXPECT_EQ(summary["deleted"], 3);
  std::ifstream written(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(CheckedByJq(text).size(), 6u);
}

TEST_F(ChangeEventsTest, CancelledRunLeavesNoFile) {
  std::vector<std::string> before = FilesIn("D:\\");
  cancel = true;
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "-o", scene.work.Path() + "/changes.ndjson"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "driftmark-cli: cancelled: no report written\n");
  EXPECT_EQ(FilesIn("D:\\"), before);
}

TEST_F(ChangeEventsTest, OptionsThatCannotGoTogetherAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  for (const Case& bad : std::vector<Case>{
           {{"--json"}, "--json and --format ndjson both write to standard output: give -o FILE too"},
           {{"--dir", "/tmp"}, "--format ndjson writes no report into a folder: give -o FILE instead of --dir"}}) {
    std::vector<std::string> arguments{"changes", "C:", "--format", "ndjson"};
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    CliRun run = Cli(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(bad.said), std::string::npos) << run.err;
  }
  CliRun unknown = Cli({"changes", "C:", "--format", "xml"});
  EXPECT_EQ(unknown.status, 2);
}

// Every line says when the run found it, where, and under which schema; with a deep record,
// a file's line carries its mode, owner, group, inode, change time and digest, named as the
// Elastic Common Schema names them, and a modified file's old ones under driftmark.old.
TEST_F(CliTest, EventsCarryWhatASiemKeysOn) {
  std::string kept = scene.Put("kept.txt", "alpha");
  std::string gone = scene.Put("gone.txt", "beta");
  ASSERT_EQ(chmod(kept.c_str(), 0644), 0);
  ASSERT_EQ(chmod(gone.c_str(), 0640), 0);
  struct stat goneStatus {};
  ASSERT_EQ(stat(gone.c_str(), &goneStatus), 0);
  ASSERT_EQ(Cli({"snapshot", "C:", "--deep", "--contents"}).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(chmod(kept.c_str(), 04755), 0);
  std::filesystem::remove(gone);
  std::string added = scene.Put("new.txt", "gamma");
  struct stat keptStatus {}, addedStatus {};
  ASSERT_EQ(stat(kept.c_str(), &keptStatus), 0);
  ASSERT_EQ(stat(added.c_str(), &addedStatus), 0);

  CliRun run = Cli({"changes", "C:", "--format", "ndjson"});
  EXPECT_EQ(run.status, 1) << run.err;
  const char* ofEveryFile =
      R"(.file.type == "dir" or ((.file.mode | test("^[0-7]{4}$")) and (.file.uid | test("^[0-9]+$")) and)"
      R"( (.file.gid | test("^[0-9]+$")) and (.file.inode | test("^[0-9]+$")) and (.file.ctime | type == "string"))"
      R"( and (.file.owner | type == "string") and (.file.group | type == "string")))";
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out, ofEveryFile));
  ASSERT_EQ(events.size(), 3u) << run.out;
  for (const auto& [path, event] : events) {
    EXPECT_EQ(event["@timestamp"], "2003-06-19T14:30:05.000+00:00") << path;  // the fixed clock
    EXPECT_EQ(event["host"]["name"], MachineHostName()) << path;
    EXPECT_EQ(event["ecs"]["version"], "8.11.0") << path;
    EXPECT_EQ(event["file"]["uid"], std::to_string(geteuid())) << path;
    EXPECT_EQ(event["file"]["owner"], UserNameOf(geteuid()).value_or("?")) << path;
  }
  Json modified = events["C:\\kept.txt"];
  EXPECT_EQ(modified["file"]["mode"], "4755");
  EXPECT_EQ(modified["file"]["inode"], std::to_string(keptStatus.st_ino));
  EXPECT_EQ(modified["file"]["gid"], std::to_string(keptStatus.st_gid));
  EXPECT_EQ(modified["file"]["hash"], (Json{{"sha256", "8ed3f6ad685b959ead7022518e1af76cd816f8e8ec7ccdda1ed4018e8f2223f8"}}));
  Json old = modified["driftmark"]["old"];
  EXPECT_EQ(old["mode"], "0644");
  EXPECT_EQ(old["inode"], modified["file"]["inode"]);
  EXPECT_EQ(old["hash"], modified["file"]["hash"]);
  EXPECT_NE(old["ctime"], modified["file"]["ctime"]);
  EXPECT_EQ(old["size"], 5);  // beside the values of the details line, as they were

  Json deleted = events["C:\\gone.txt"];
  EXPECT_EQ(deleted["file"]["mode"], "0640");
  EXPECT_EQ(deleted["file"]["inode"], std::to_string(goneStatus.st_ino));
  EXPECT_EQ(deleted["file"]["hash"]["sha256"], "f44e64e75f3948e9f73f8dfa94721c4ce8cbb4f265c4790c702b2d41cfbf2753");
  EXPECT_FALSE(deleted["driftmark"].contains("old"));

  Json created = events["C:\\new.txt"];
  EXPECT_EQ(created["file"]["inode"], std::to_string(addedStatus.st_ino));
  EXPECT_EQ(created["file"]["hash"]["sha256"], "be9d587defa1f0c09ef49eb17e206983a5f8f8289e4281860bd0ee5a19592c67");
}

// XXH3 is no digest that the schema names: it goes under driftmark, the old one too. A link
// is a symlink, with its target.
TEST_F(CliTest, EventsCarryAnXxh3UnderOurNameAndALinksTarget) {
  std::string file = scene.Put("a.txt", "alpha");
  std::string link = scene.drive.Path() + "/link";
  ASSERT_EQ(symlink("a.txt", link.c_str()), 0);
  ASSERT_EQ(Cli({"snapshot", "C:", "--deep", "--contents", "--digest", "xxh3"}).status, 0);
  scene.Put("a.txt", "omega");
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink("b\xff", link.c_str()), 0);
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "--modified"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out, R"(.file | has("hash") | not)"));
  Json changed = events["C:\\a.txt"];
  ASSERT_TRUE(changed["driftmark"]["hash"].contains("xxh3")) << run.out;
  EXPECT_EQ(changed["driftmark"]["hash"]["xxh3"].get<std::string>().size(), 32u);
  EXPECT_NE(changed["driftmark"]["hash"]["xxh3"], changed["driftmark"]["old"]["hash"]["xxh3"]);
  Json relinked = events["C:\\link"];
  EXPECT_EQ(relinked["file"]["type"], "symlink") << run.out;
  EXPECT_EQ(relinked["file"]["target_path"], "b\xEF\x83\xBF");
  EXPECT_EQ(relinked["driftmark"]["old"]["target_path"], "a.txt");
}

// Names that break lines, quotes and escapes, and bytes that are no UTF-8: every line is
// still JSON, and each name's bytes come back from it.
TEST_F(CliTest, HostileNamesInChangeEventsAreValidJsonAndComeBack) {
  std::string snapshot = scene.TakeSnapshotOfC();
  const std::vector<std::string> names{
      "line\nbreak",      "tab\there",          "back\\slash",       "quote\"d",     "\x7f" "del",
      "bad\xff" "byte",   "lone\xc3",           "\xef\x80\x9b" "pua", "\xef\x80",     "esc\x1b[31mred",
      "caf\xc3\xa9",      "over\xc0\xaflong",   "sur\xed\xa0\x80",   "\xe2\x80\xa8" "ls", "nul\x01x",
      // Characters of the range that stand for no byte the drive form maps: U+F0FF beside the
      // byte 0xFF, U+F041 beside "A".
      "bad\xef\x83\xbf" "byte", "\xef\x81\x81", "A"};
  for (const std::string& name : names) scene.Put(name, "x");
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "--snapshot", Host(snapshot)});
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<Json> events = CheckedByJq(run.out);
  std::set<std::string> hostPaths, drivePaths;
  for (const Json& event : events) {
    std::string hostPath = NameBytes(event["file"]["path"]);
    EXPECT_TRUE(std::filesystem::exists(hostPath)) << event.dump();
    hostPaths.insert(hostPath);
    drivePaths.insert(NameBytes(event["driftmark"]["path"]));
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(hostPaths.contains(scene.drive.Path() + "/" + name)) << name;
    EXPECT_TRUE(drivePaths.contains("C:\\" + name)) << name;
  }
}

// A memory file system keeps any second: a last write in the year 2,147,485,547 (past what
// milliseconds hold) and one in 1336 are written as the ends of the years 1601 to 9999, in
// the events and in the snapshot alike.
TEST_F(CliTest, TimesOutsideTheWrittenYearsAreTheirNearerEnd) {
  ScratchMount disk = ScratchMount::SmallDisk(scene.drive.Path(), 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
  std::string snapshot = scene.TakeSnapshotOfC();
  SetFileTimes(scene.Put("far.txt", "x"), 67768036191676799LL);
  SetFileTimes(scene.Put("early.txt", "x"), -20000000000LL);
  CliRun run = Cli({"changes", "C:", "--format", "ndjson", "--snapshot", Host(snapshot)});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out));
  EXPECT_EQ(events["C:\\far.txt"]["file"]["mtime"], "9999-12-31T23:59:59.999+00:00") << run.out;
  EXPECT_EQ(events["C:\\early.txt"]["file"]["mtime"], "1601-01-01T00:00:00.000+00:00") << run.out;

  scene.platform.now.second += 1;
  Lines lines = scene.LinesOf(scene.TakeSnapshotOfC());
  auto detailsOf = [&](const std::string& path) {
    auto entry = std::find(lines.begin(), lines.end(), "File: " + path);
    return entry != lines.end() && entry + 1 != lines.end() ? *(entry + 1) : std::string("(not listed)");
  };
  EXPECT_TRUE(detailsOf("C:\\far.txt").ends_with(" MD: 31-12-9999 MDTime: 23:59:59:999")) << detailsOf("C:\\far.txt");
  EXPECT_TRUE(detailsOf("C:\\early.txt").ends_with(" MD: 1-1-1601 MDTime: 0:0:0:0")) << detailsOf("C:\\early.txt");
}

// Earlier versions wrote such times as they came: a year before the year 0 as its unsigned
// reading, a year of nine digits. The events read them as the ends of the written years; a
// date that no calendar has is left out.
TEST_F(CliTest, RecordedTimesOutsideTheWrittenYearsAreTheirNearerEnd) {
  auto entry = [](const std::string& name, const std::string& written) {
    return "File: C:\\" + name + "\r\nFS: 1 [-----A---] CD: 1-1-2003 CDTime: 0:0:0:0 MD: " + written + "\r\n";
  };
  std::string older = scene.work.WriteFile(
      "older.txt", "1000\r\n\r\nDirectory: C:\\\r\n" + entry("a.txt", "24-12-18446744073518819066 MDTime: 8:0:0:0") +
                       entry("b.txt", "31-12-190734449 MDTime: 8:0:0:0") + entry("c.txt", "0-1-1900 MDTime: 0:0:0:0"));
  std::string newer = scene.work.WriteFile("newer.txt", "1000\r\n\r\nDirectory: C:\\\r\n");
  CliRun run = Cli({"diff", older, newer, "--format", "ndjson"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::map<std::string, Json> events = ByPath(CheckedByJq(run.out));
  EXPECT_EQ(events["C:\\a.txt"]["file"]["mtime"], "1601-01-01T00:00:00.000+00:00") << run.out;
  EXPECT_EQ(events["C:\\b.txt"]["file"]["mtime"], "9999-12-31T23:59:59.999+00:00") << run.out;
  EXPECT_FALSE(events["C:\\c.txt"]["file"].contains("mtime")) << run.out;
  EXPECT_EQ(events["C:\\c.txt"]["file"]["created"], "2003-01-01T00:00:00.000+00:00") << run.out;
}

}  // namespace
}  // namespace driftmark::testing
