/*
 * Checks the tab-separated line that the drives command prints for a drive, first with sizes set
 * on the fixture's platform, then on a real loop-mounted disk that df measures too. Used bytes are
 * the total less all free ones, while available bytes leave out what is kept for root.
 */
#include <sstream>

#include "cli_fixture.h"
#include "support/placed_machine.h"
#include "support/run_tool.h"
#include "support/scratch_mount.h"

namespace driftmark::testing {
namespace {

using DrivesCommandTest = CliTest;

// D: has 250 bytes free, of which 50 are kept for root: those are not used.
TEST_F(DrivesCommandTest, ListsEveryDriveOnALineOfItsOwn) {
  // A tab or backslash in a mount point is printed in octal, \011 and \134, so the tab is not
  // taken for the end of a field.
  scene.platform.AddDrive('E', "/mnt/a\tb\\c", DriveKind::kRemovable);
  // Used is 1000 - 250 = 750; counting from the available 200 would give 800.
  scene.platform.diskSpace["D:\\"] = {250, 1000, 200};
  // A drive that does not answer is still listed, with "-" for both sizes, and the status stays 0.
  scene.platform.unanswering.insert("E:\\");
  CliRun run = Cli({"drives"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "C:\t" + scene.drive.Path() + "\ttestfs\tfixed\t1000000\t0\n" +   //
                         "D:\t" + scene.work.Path() + "\ttestfs\tfixed\t750\t200\n" +  //
                         "E:\t/mnt/a\\011b\\134c\ttestfs\tremovable\t-\t-\n");
  EXPECT_EQ(run.err, "");
}

// A real ext4 disk keeps 5 % of its blocks for root: its used and free bytes are what df says.
TEST(DrivesOfThisMachine, UsedAndFreeBytesAreDfsUsedAndAvailable) {
  TempFolder place;
  std::string target = place.MakeFolder("disk");
  PlacedMachine platform;
  platform.executableFolder = place.MakeFolder("build");
  platform.mountsWithin = place.Path();
  ScratchMount disk =
      ScratchMount::LoopDisk(place.Path() + "/disk.img", target, "5d1c6e2a-0000-4000-8000-0000000000d5", 16 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
  ToolRun df = RunTool({"df", "--block-size=1", "--output=size,used,avail", target});
  ASSERT_EQ(df.status, 0) << df.output;
  std::istringstream dfLines(df.output.substr(df.output.find('\n') + 1));
  std::uint64_t size = 0, used = 0, available = 0;
  dfLines >> size >> used >> available;
  // Without a reserve both ways of counting used bytes would agree and the test would prove
  // nothing.
  ASSERT_GT(size - available, used) << "the disk keeps blocks for root: " << df.output;

  CliRun run = RunCli(platform, {"drives"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string line;
  for (std::istringstream lines(run.out); std::getline(lines, line);)
    if (line.find("\t" + target + "\t") != std::string::npos) break;
  // The loop may also have ended without a match, so the line is checked again.
  ASSERT_NE(line.find("\t" + target + "\t"), std::string::npos) << "the disk is not listed:\n" << run.out;
  EXPECT_TRUE(line.ends_with("\t" + std::to_string(used) + "\t" + std::to_string(available)))
      << line << "\ndf: " << df.output;
}

}  // namespace
}  // namespace driftmark::testing
