// The command line over this machine's platform and a mount table that the test writes: the
// letter table decides which disk a letter names, or the command names none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/drive_letters.h"
#include "support/case_names.h"
#include "support/cli_run.h"
#include "support/fake_machine.h"
#include "support/fifo_watchdog.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

const std::string kRefusal =
    "; until the letter table is mended or removed, no drive but C: (the root file system) is named, since another "
    "drive's letter would only be a guess\n";

// Two disks, a-1 at a/ and b-1 at b/; the table gives D: to b/, which sorts last, so that the
// letters of the mount points' order would name the other disk.
class LetterTableCommandTest : public ::testing::Test {
 protected:
  LetterTableCommandTest() : diskA(place.MakeFolder("a")), diskB(place.MakeFolder("b")) { place.MakeFolder("build"); }

  // The machine as a run of the program finds it, the table read afresh.
  void Arrange(FakeMachine& machine, const std::string& moreMounts = "") {
    machine.executableFolder = place.Path() + "/build";
    machine.probes.uuids = {{"/dev/sdb1", "a-1"}, {"/dev/sdc1", "b-1"}, {"/dev/sdd1", "b-1"}};
    machine.mountTable = MountLine(1, "8:1", "/", "/", "ext4", "/dev/sda1") +
                         MountLine(2, "8:17", "/", diskA, "ext4", "/dev/sdb1") +
                         MountLine(3, "8:33", "/", diskB, "ext4", "/dev/sdc1") + moreMounts;
  }

  std::string TablePath() const { return place.Path() + "/build/" + kLetterTableName; }

  TempFolder place;
  std::string diskA;
  std::string diskB;
};

struct UnusableTable {
  std::string label;
  std::function<void(const std::string& tablePath)> make;
  std::string reason;
};

class UnusableLetterTableTest : public LetterTableCommandTest,
                                public ::testing::WithParamInterface<UnusableTable> {};

TEST_P(UnusableLetterTableTest, RefusesEveryCommandThatNamesADriveAndSaysWhy) {
  const UnusableTable& c = GetParam();
  c.make(TablePath());
  const std::vector<std::vector<std::string>> commands{
      {"changes", "D:", "--json"}, {"changes", diskB, "--json"}, {"snapshot", "D:"}, {"drives"}};
  for (const std::vector<std::string>& command : commands) {
    FakeMachine machine;
    Arrange(machine);
    CliRun run;
    ASSERT_TRUE(FinishesWithoutHanging({TablePath()}, [&] { run = RunCli(machine, command); }))
        << c.label << ": " << command[0];
    EXPECT_EQ(run.status, 2) << c.label << ": " << command[0] << " " << command.back();
    EXPECT_EQ(run.out, "") << c.label << ": " << command[0] << " " << command.back();
    EXPECT_EQ(run.err, "driftmark-cli: " + TablePath() + ": " + c.reason + kRefusal)
        << c.label << ": " << command[0] << " " << command.back();
  }
  EXPECT_FALSE(std::filesystem::exists(place.Path() + "/build/Snapshots")) << c.label;
  EXPECT_FALSE(std::filesystem::exists(place.Path() + "/build/Reports")) << c.label;
}

// C: is the root file system whatever the table says: a command on it goes on, saying why the
// other drives are not named (here as far as the snapshot it lacks).
TEST_P(UnusableLetterTableTest, LetsCommandsOnCGoOn) {
  const UnusableTable& c = GetParam();
  c.make(TablePath());
  for (const std::string& drive : {std::string("C:"), place.Path()}) {
    FakeMachine machine;
    Arrange(machine);
    CliRun run;
    ASSERT_TRUE(FinishesWithoutHanging({TablePath()}, [&] { run = RunCli(machine, {"changes", drive}); })) << c.label;
    EXPECT_EQ(run.status, 2) << c.label;
    std::string warning = "driftmark-cli: " + TablePath() + ": " + c.reason + kRefusal;
    EXPECT_EQ(run.err.substr(0, warning.size()), warning) << c.label;
    EXPECT_EQ(run.err.find("driftmark-cli: no snapshot of C: in ", warning.size()), warning.size())
        << c.label << ": " << run.err;
  }
}

// diff names no drive: two snapshots are compared as before.
TEST_P(UnusableLetterTableTest, LeavesDiffAlone) {
  const UnusableTable& c = GetParam();
  c.make(TablePath());
  std::string older = place.WriteFile("older.txt", "50000\r\n\r\nDirectory: D:\\\r\n");
  std::string newer = place.WriteFile("newer.txt",
                                      "50000\r\n\r\nDirectory: D:\\\r\nFile: D:\\a.txt\r\nFS: 1 [-----A---] CD: "
                                      "5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0\r\n");
  FakeMachine machine;
  Arrange(machine);
  CliRun run;
  ASSERT_TRUE(FinishesWithoutHanging({TablePath()}, [&] { run = RunCli(machine, {"diff", older, newer, "-o", "-"}); }))
      << c.label;
  EXPECT_EQ(run.status, 1) << c.label << ": " << run.err;
  EXPECT_NE(run.out.find("D:\\a.txt"), std::string::npos) << c.label << ": " << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, UnusableLetterTableTest,
    ::testing::Values(
        UnusableTable{"a line of garbage after the records",
                      [](const std::string& path) {
                        std::ofstream(path, std::ios::binary) << "D: uuid b-1 / 1\r\nE: uuid a-1 / 1\r\ngarbage\r\n";
                      },
                      "line 3: no letter from D: to Z: starts it"},
        UnusableTable{"a FIFO in the table's place", MakeFifo, "not a regular file"}),
    LabelName());

TEST_F(LetterTableCommandTest, DrivesWithOneUuidAreNamedOnStandardErrorAndTheCommandGoesOn) {
  place.WriteFile("build/" + std::string(kLetterTableName), "D: uuid b-1 / /dev/sdc1 " + diskB + " 1\r\n");
  std::string copy = place.MakeFolder("0copy");
  FakeMachine machine;
  Arrange(machine, MountLine(4, "8:49", "/", copy, "ext4", "/dev/sdd1"));
  CliRun run = RunCli(machine, {"drives"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, lines[1].find('\t', 3)), "D:\t" + diskB);
  EXPECT_EQ(lines[2].substr(0, lines[2].find('\t', 3)), "E:\t" + copy);
  EXPECT_EQ(run.err, "driftmark-cli: D:\\ (" + diskB + ", /dev/sdc1) and E:\\ (" + copy +
                         ", /dev/sdd1) carry one UUID (b-1), as a disk and its block copy do: the letter table tells "
                         "them apart only by source and mount point, and takes one mounted elsewhere for a new "
                         "drive\n");
}

}  // namespace
}  // namespace driftmark::testing
