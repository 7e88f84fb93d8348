// Messages name a drive with the mount point that an administrator of the machine knows it by,
// and a drive that this machine does not have by its letter alone.
#include <string>

#include "cli_fixture.h"
#include "support/case_names.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

struct ForeignSnapshot {
  const char* label;
  const char* command;     // "changes", or "diff" with the other snapshot of C:
  char letter;             // of the drive that the foreign snapshot is of
  bool foreignIsOlder;     // diff: the foreign one named first
  const char* problem;     // after the named file's path; <C> and <D> for the mount points
};

class DriveNamesInMessagesTest : public CliTest, public ::testing::WithParamInterface<ForeignSnapshot> {};

TEST_P(DriveNamesInMessagesTest, GiveTheMountPointOfEachDriveThatIsHere) {
  const ForeignSnapshot& one = GetParam();
  scene.Put("a.txt", "a");
  std::string ofC = Host(scene.TakeSnapshotOfC());
  std::string foreign = scene.work.WriteFile("foreign.txt", std::string("1\r\n\r\nDirectory: ") + one.letter + ":\\\r\n");
  CliRun run = std::string(one.command) == "changes"
                   ? Cli({"changes", "C:", "--snapshot", foreign})
                   : Cli({"diff", one.foreignIsOlder ? foreign : ofC, one.foreignIsOlder ? ofC : foreign});
  EXPECT_EQ(run.status, 2);
  std::string named = std::string(one.command) == "diff" && one.foreignIsOlder ? ofC : foreign;
  EXPECT_EQ(run.err, "driftmark-cli: " + named + ": " + WithMountPoints(one.problem) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveNamesInMessagesTest,
    ::testing::Values(
        ForeignSnapshot{"ChangesWithASnapshotOfAnotherDrive", "changes", 'D', false,
                        "a snapshot of D:\\ (<D>), not of C:\\ (<C>)"},
        ForeignSnapshot{"ChangesWithASnapshotOfADriveNotHere", "changes", 'Q', false,
                        "a snapshot of Q:\\, not of C:\\ (<C>)"},
        ForeignSnapshot{"DiffWithANewerOfAnotherDrive", "diff", 'D', false,
                        "a snapshot of D:\\ (<D>), not of C:\\ (<C>) as the older one is"},
        ForeignSnapshot{"DiffWithAnOlderOfADriveNotHere", "diff", 'Q', true,
                        "a snapshot of C:\\ (<C>), not of Q:\\ as the older one is"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace driftmark::testing
