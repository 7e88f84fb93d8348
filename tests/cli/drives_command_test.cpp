#include "cli_fixture.h"

namespace driftmark::testing {
namespace {

using DrivesCommandTest = CliTest;

TEST_F(DrivesCommandTest, ListsEveryDriveOnALineOfItsOwn) {
  scene.platform.AddDrive('E', "/mnt/a\tb\\c", DriveKind::kRemovable);
  scene.platform.diskSpace["D:\\"] = {250, 1000};
  scene.platform.unanswering.insert("E:\\");
  CliRun run = Cli({"drives"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "C:\t" + scene.drive.Path() + "\ttestfs\tfixed\t1000000\t0\n" +   //
                         "D:\t" + scene.work.Path() + "\ttestfs\tfixed\t750\t250\n" +  //
                         "E:\t/mnt/a\\011b\\134c\ttestfs\tremovable\t-\t-\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace driftmark::testing
