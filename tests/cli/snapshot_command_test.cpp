#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "cli_fixture.h"
#include "support/case_names.h"
#include "scan/snapshot_walk.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

constexpr const char* kSnapshotName = "Snap Of C on 1962003, 143005.txt";

class SnapshotCommandTest : public CliTest {
 protected:
  SnapshotCommandTest() {
    scene.Put("a.txt", "alpha");
    scene.Put("sub/b.txt", "beta");
  }
};

// DRIVE as a letter in each form, or as a path on the drive.
class DriveFormTest : public SnapshotCommandTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string Argument() {
    std::string form = GetParam();
    if (form == "root") return scene.drive.Path();
    if (form == "subfolder") return scene.drive.Path() + "/sub";
    if (form == "file") return scene.drive.Path() + "/sub/b.txt";
    return form;
  }
};

TEST_P(DriveFormTest, TakesTheSnapshotIntoSnapshotsAndPrintsItsPath) {
  CliRun run = Cli({"snapshot", Argument()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, scene.work.Path() + "/Snapshots/" + kSnapshotName + "\n");
  EXPECT_EQ(run.err, "") << "standard error is no terminal: no progress line";
  Lines lines = scene.LinesOf(std::string("D:\\Snapshots\\") + kSnapshotName);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "1000000");
  EXPECT_EQ(lines[2], "Directory: C:\\");
  EXPECT_EQ(lines[3], "File: C:\\a.txt");
  EXPECT_EQ(lines[6], "Directory: C:\\sub\\");
  EXPECT_EQ(lines[7], "File: C:\\sub\\b.txt");
}

INSTANTIATE_TEST_SUITE_P(Forms, DriveFormTest, ::testing::Values("C:", "C:\\", "c", "c:", "root", "subfolder", "file"),
                         [](const auto& info) {
                           std::string name;
                           for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + "_" + std::to_string(info.index);
                         });

// A folder whose listing failed is named on standard error, where a timer's log keeps it, and
// counted in the metrics; the snapshot and the report are still written and their paths
// printed, and both end with the status that says not everything was checked.
TEST_F(SnapshotCommandTest, FoldersNotReadFullyAreNamedOnStandardError) {
  scene.platform.failingListings["C:\\sub\\"] = {0, EIO};
  std::string warning = "driftmark-cli: not read fully: " + scene.drive.Path() + "/sub/: Input/output error\n";
  std::string metrics = scene.work.Path() + "/snapshot.prom";
  CliRun snapshot = Cli({"snapshot", "C:", "--metrics", metrics});
  EXPECT_EQ(snapshot.status, 3) << "the snapshot lacks what sub\\ holds";
  EXPECT_NE(ReadBytes(metrics).find("driftmark_folders_not_checked{command=\"snapshot\",drive=\"C:\",mount_point=\"" +
                                    scene.drive.Path() + "\"} 1\n"),
            std::string::npos)
      << ReadBytes(metrics);
  EXPECT_EQ(snapshot.out, scene.work.Path() + "/Snapshots/" + kSnapshotName + "\n");
  EXPECT_EQ(snapshot.err, warning);

  CliRun changes = Cli({"changes", "C:"});
  EXPECT_EQ(changes.status, 3) << "sub\\b.txt cannot be told: no change, but not all checked";
  EXPECT_EQ(changes.err, warning + "driftmark-cli: 1 folder could not be checked: the report names them\n");
  EXPECT_EQ(FilesIn("Reports").size(), 1u);
}

TEST_F(SnapshotCommandTest, DirWritesIntoAnotherFolder) {
  std::string folder = scene.work.MakeFolder("elsewhere");
  CliRun run = Cli({"snapshot", "C:", "--dir", folder});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, folder + "/" + kSnapshotName + "\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + kSnapshotName));
  EXPECT_TRUE(FilesIn("Snapshots").empty());
}

struct MissingDrive {
  const char* label;
  std::string argument;
  std::string problem;
};

class MissingDriveTest : public SnapshotCommandTest, public ::testing::WithParamInterface<MissingDrive> {
 protected:
  // The text with "{C}" replaced by the host folder of drive C:.
  std::string WithDrive(std::string text) {
    std::size_t at = text.find("{C}");
    return at == std::string::npos ? text : text.replace(at, 3, scene.drive.Path());
  }
};

// Each says which drive or path and why, in one line, and leaves no file.
TEST_P(MissingDriveTest, IsAnErrorNamingIt) {
  scene.platform.unanswering.insert("C:\\");
  scene.platform.mountRoots.insert("C:\\sub\\");
  for (const char* command : {"snapshot", "changes"}) {
    CliRun run = Cli({command, WithDrive(GetParam().argument)});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "driftmark-cli: " + WithDrive(GetParam().problem) + "\n") << command;
    EXPECT_TRUE(FilesIn("Snapshots").empty());
    EXPECT_TRUE(FilesIn("Reports").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingDriveTest,
    ::testing::Values(MissingDrive{"NoSuchLetter", "Q:", "no drive Q: (driftmark-cli drives lists the drives)"},
                      MissingDrive{"NotAnswering", "C:", "C: ({C}): the drive does not tell its free space: Input/output error"},
                      MissingDrive{"NoSuchPath", "{C}/nowhere", "{C}/nowhere: No such file or directory"},
                      MissingDrive{"AnotherFileSystem", "{C}/sub/b.txt",
                                   "{C}/sub/b.txt: lies on a file system that is no drive (driftmark-cli drives "
                                   "lists the drives)"}),
    [](const auto& info) { return info.param.label; });

// A folder of drive C: bind-mounted elsewhere is no drive of its own (the drives list a file
// system once, at its first mount point): a path there is told as lying on a part of C:,
// naming it, and nothing is written.
TEST_F(SnapshotCommandTest, APathOnAFolderOfADriveMountedElsewhereNamesTheDrive) {
  std::string photos = scene.Put("photos/x.jpg", "x");
  std::string there = scene.work.MakeFolder("bound");
  ScratchMount bind = ScratchMount::Bind(scene.drive.Path() + "/photos", there);
  if (!bind.Mounted()) GTEST_SKIP() << bind.Error();
  Result<std::unique_ptr<Folder>> root = scene.platform.OpenFolder("C:\\");
  ASSERT_TRUE(root);
  std::optional<std::string> device = scene.platform.DeviceOf(**root);
  if (!device) GTEST_SKIP() << "the kernel tells no mount of a folder";
  scene.platform.SetDevice('C', *device);
  CliRun run = Cli({"snapshot", there + "/x.jpg"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "driftmark-cli: " + there + "/x.jpg: lies on a part of drive C: (" + scene.drive.Path() +
                         ") that is mounted here as well: name C: or a path under " + scene.drive.Path() + "\n");
  EXPECT_TRUE(FilesIn("Snapshots").empty());
}

// A path that holds a line break or a backslash is printed on one line, each such byte as the
// character U+F000 plus the byte, which gives the bytes back; a report's path too.
TEST_F(SnapshotCommandTest, APrintedPathStaysOnOneLine) {
  std::string folder = scene.work.MakeFolder("new\nline\\and tab\t");
  const std::string printed = scene.work.Path() + "/new\uF00Aline\uF05Cand tab\uF009";
  CliRun snapshot = Cli({"snapshot", "C:", "--dir", folder});
  EXPECT_EQ(snapshot.status, 0) << snapshot.err;
  EXPECT_EQ(snapshot.out, printed + "/" + kSnapshotName + "\n");
  CliRun changes = Cli({"changes", "C:", "--snapshot", folder, "--dir", folder});
  EXPECT_EQ(changes.status, 0) << changes.err;
  EXPECT_EQ(changes.out, printed + "/Changes Of C on 1962003, 143005.txt\n");
}

TEST_F(SnapshotCommandTest, ACancelledSnapshotLeavesNoFile) {
  scene.platform.beforeLookup = [&](const std::string& path) {
    if (path == "C:\\sub\\b.txt") cancel = true;
  };
  CliRun run = Cli({"snapshot", "C:"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "driftmark-cli: cancelled: no snapshot written\n");
  EXPECT_TRUE(FilesIn("Snapshots").empty());
}

// --deep: a deep record beside the snapshot, which changes reads (a setuid bit set since is a
// modified file in the JSON counts, and exit status 1), and which --keep removes with it.
TEST_F(SnapshotCommandTest, DeepRecordIsComparedAndGoesWithItsSnapshot) {
  CliRun first = Cli({"snapshot", "C:", "--deep"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(std::filesystem::exists(scene.work.Path() + "/Snapshots/" + kSnapshotName + ".deep"));
  ASSERT_EQ(chmod((scene.drive.Path() + "/a.txt").c_str(), 04755), 0);
  CliRun changes = Cli({"changes", "C:", "--json"});
  EXPECT_EQ(changes.status, 1) << changes.err;
  EXPECT_NE(changes.out.find("\"modified\":1,"), std::string::npos) << changes.out;
  scene.platform.now.second = 6;
  CliRun second = Cli({"snapshot", "C:", "--deep", "--keep", "1"});
  ASSERT_EQ(second.status, 0) << second.err;
  std::string kept = "Snap Of C on 1962003, 143006.txt";
  std::vector<std::string> left = FilesIn("Snapshots");
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
            (std::set<std::string>{kept, kept + ".deep", kept + ".record"}));
}

// --contents: the digests of the kind asked for; a file that cannot be read is said on the
// error stream, the snapshot still written, with the status that says not all was read;
// --contents without --deep is refused.
TEST_F(SnapshotCommandTest, ContentsAreDigestedAndAFileNotReadIsSaid) {
  scene.platform.failingReads["C:\\a.txt"] = EIO;
  CliRun run = Cli({"snapshot", "C:", "--deep", "--contents", "--digest", "xxh3"});
  ASSERT_EQ(run.status, 3) << run.err;
  std::string deep = ReadBytes(scene.work.Path() + "/Snapshots/" + kSnapshotName + ".deep");
  EXPECT_NE(deep.find("\txxh3-128:!Input/output error\r\n"), std::string::npos) << deep;
  EXPECT_EQ(run.err, "driftmark-cli: 1 files could not be read whole for their digests; the deep record names each "
                     "with the reason: " +
                         scene.work.Path() + "/Snapshots/" + kSnapshotName + ".deep\n");

  CliRun refused = Cli({"snapshot", "C:", "--contents"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--contents requires --deep"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace driftmark::testing
