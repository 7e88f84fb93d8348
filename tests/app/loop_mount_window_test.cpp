// The window over this machine's own drives, with a real disk (a loop-mounted ext4 image)
// mounted and unmounted while it is open.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <optional>

#include "support/placed_machine.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Nothing is opened with the desktop's applications: the opener is a program that does nothing.
class QuietMachine : public PlacedMachine {
 public:
  std::vector<std::string> opened;

  std::unique_ptr<Opener> OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) override {
    opened.push_back(path);
    return PlacedMachine::OpenWithDefaultApp(path, workingFolder);
  }

 protected:
  std::string OpenerProgram() override { return "true"; }
};

std::optional<std::string> RootAt(Platform& platform, const std::string& mountPoint) {
  for (const Drive& drive : platform.Drives())
    if (drive.mountPoint == mountPoint) return drive.Root();
  return std::nullopt;
}

TEST(LoopMountWindow, ADiskUnmountedWhileTheWindowIsOpenIsNamedAndNeverScannedAsItsFolder) {
  TempFolder place;
  std::string target = place.MakeFolder("disk");
  QuietMachine platform;
  platform.executableFolder = place.MakeFolder("build");
  platform.mountsWithin = place.Path();
  std::optional<ScratchMount> disk =
      ScratchMount::LoopDisk(place.Path() + "/disk.img", target, "5d1c6e2a-0000-4000-8000-0000000000a1");
  if (!disk->Mounted()) GTEST_SKIP() << disk->Error();
  auto scripted = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs& dialogs = *scripted;
  TDriftmark w(platform, std::move(scripted));
  Controls ui(w);
  std::optional<std::string> root = RootAt(platform, target);
  ASSERT_TRUE(root) << "the mounted disk is not listed";
  ASSERT_GE(ui.DriveBox->findText(QString::fromStdString(*root)), 0);
  ui.DriveBox->lineEdit()->selectAll();
  QTest::keyClicks(ui.DriveBox->lineEdit(), QString::fromStdString(*root));
  ui.TakeSnap->click();
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
  std::vector<std::string> snapshots = ListingOrder(place.Path() + "/build/Snapshots");
  ASSERT_EQ(snapshots.size(), 2u) << "a snapshot and its record";

  // No event is handled between the unmount and the clicks: the drive box still shows the disk.
  disk->Unmount();
  ASSERT_EQ(ui.DriveBox->currentText().toStdString(), *root);
  ui.FindChanges->click();
  ASSERT_EQ(ui.DriveBox->currentText().toStdString(), *root);
  ui.TakeSnap->click();
  ASSERT_EQ(dialogs.errors.size(), 2u);
  for (const QString& error : dialogs.errors)
    EXPECT_EQ(error.toStdString(), *root + " (" + target + "): the drive's file system is no longer mounted there");
  EXPECT_TRUE(ListingOrder(place.Path() + "/build/Reports").empty());
  EXPECT_EQ(ListingOrder(place.Path() + "/build/Snapshots"), snapshots);
  EXPECT_TRUE(platform.opened.empty());

  // The window hears of it and lists the drives again, the disk no longer among them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui.DriveBox->findText(QString::fromStdString(*root)) < 0; }, 5000));
  EXPECT_NE(ui.DriveBox->currentText().toStdString(), *root);
}

}  // namespace
}  // namespace driftmark::testing
