// Signed snapshots in the window: Ctrl+I names the public key of a drive, Find Changes then
// compares only a snapshot that key signed, and Delete and Rename Snapshot take the signature
// with the snapshot.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/rules_dialog.h"
#include "platform/signing_key.h"
#include "snapshot/drive_rules.h"
#include "snapshot/snapshot_signature.h"
#include "panel_probe.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// GoogleTest builds this fixture anew for each test, so each has its own key pair, with the public
// half in a file outside the scanned drive. The drive starts without a key: a test names one in
// the dialog or through SaveKeyPath.
class SignedSnapshotWindowTest : public WindowTest {
 protected:
  // directory_iterator throws on a folder that does not exist, so a missing Reports folder counts
  // as no reports. The order of the names is unspecified; rely on their number, not on positions.
  std::vector<std::string> Reports() {
    std::vector<std::string> names;
    if (std::filesystem::exists(work.Path() + "/Reports"))
      for (const auto& entry : std::filesystem::directory_iterator(work.Path() + "/Reports"))
        names.push_back(entry.path().filename().string());
    return names;
  }

  SigningKey key = SigningKey::Generate();
  TempFolder keys;
  // Members are initialized in order of declaration and this one uses both key and keys, so it
  // must stay below them.
  std::string publicPath = keys.WriteFile("drive.key.pub", key.PublicPem());
};

TEST_F(SignedSnapshotWindowTest, CtrlINamesTheDrivesPublicKeyAndRefusesAFileThatIsNone) {
  TDriftmark& w = Window();
  Activate(w);
  RulesDialog* dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  auto* line = dialog->findChild<QLineEdit*>("PublicKey");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "");
  // The path exists and the file holds a real key, so the refusal has to come from the kind of
  // key, not from a missing file.
  std::string privatePath = keys.WriteFile("drive.key", key.PrivatePem("passphrase"));
  line->setText(QString::fromStdString(privatePath));
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  EXPECT_TRUE(dialog->isVisible()) << "what was typed stays to be mended";
  EXPECT_EQ(dialog->findChild<QLabel*>("Problem")->text().toStdString(),
            privatePath + ": a private key, where the public key is wanted: give its FILE.pub");
  // The refused path was not stored, although it still stands in the open dialog.
  EXPECT_EQ(SavedKeyPath(platform, "C:\\"), "");

  line->setText(QString::fromStdString(publicPath));
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  // The wait lasts until the window has no child of that name. The pointers dialog and line may
  // dangle from here on, so the dialog is opened and looked up again below.
  ASSERT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  EXPECT_EQ(SavedKeyPath(platform, "C:\\"), publicPath);
  Activate(w);
  dialog = OpenRules(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("PublicKey")->text().toStdString(), publicPath) << "the saved key is shown";
  dialog->findChild<QLineEdit*>("PublicKey")->clear();
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  ASSERT_TRUE(WaitUntil([&] { return w.findChild<RulesDialog*>("IgnoreRules") == nullptr; }));
  EXPECT_EQ(SavedKeyPath(platform, "C:\\"), "") << "no key: snapshots are compared unsigned";
}

// Unsigned, signed by another key, altered since: each refused with the reason, before the
// walk; signed by the drive's key: compared, and the status line says so.
TEST_F(SignedSnapshotWindowTest, FindChangesComparesOnlyASnapshotThatTheDrivesKeySigned) {
  { std::ofstream(driveC.Path() + "/a.txt") << "alpha"; }
  TDriftmark& w = ActiveAfterSnapshotOfC();
  std::string snapshot = w.CurrentSnapshotPath;
  std::string shown = Shown(snapshot);
  // The key is named only after the snapshot was taken, so the snapshot has no signature yet.
  SaveKeyPath("C:\\", platform, publicPath);

  w.FindChangesClick();
  EXPECT_EQ(dialogs->errors, std::vector<QString>{QString::fromStdString(
                                 shown + ": not signed: there is no signature " + shown + ".sig beside it")});
  EXPECT_TRUE(Reports().empty());
  ExpectIdle(w);

  SigningKey other = SigningKey::Generate();
  SignSnapshot(platform, snapshot, other);
  // The recorded errors add up over clicks; clearing them makes the size of 1 below count this
  // click alone.
  dialogs->errors.clear();
  w.FindChangesClick();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(), shown + ".sig: signed by another key (fingerprint " +
                                                  other.Fingerprint() + "), not by the key " + key.Fingerprint() +
                                                  " given");
  EXPECT_TRUE(Reports().empty());

  // Signing again puts the drive's key in place of the other key's signature, while the snapshot
  // itself stays as it was.
  SignSnapshot(platform, snapshot, key);
  dialogs->errors.clear();
  w.FindChangesClick();
  // The message after << is evaluated only when the expectation fails, so errors[0] is not read
  // from an empty vector.
  EXPECT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].toStdString();
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_NE(w.StatusText().toStdString().find(" - the snapshot's signature by key " + key.Fingerprint().substr(0, 16) +
                                              "... verified"),
            std::string::npos)
      << w.StatusText().toStdString();

  { std::ofstream(*platform.HostPath(snapshot), std::ios::app) << "File: C:\\forged.txt\r\n"; }
  dialogs->errors.clear();
  w.FindChangesClick();
  ASSERT_EQ(dialogs->errors.size(), 1u);
  // rfind with position 0 finds a match only at the very start, so this is a prefix test; the
  // digest after "sha256:" is left open.
  EXPECT_EQ(dialogs->errors[0].toStdString().rfind(shown + ": altered since the snapshot was signed (sha256:", 0), 0u)
      << dialogs->errors[0].toStdString();
  EXPECT_EQ(Reports().size(), 1u) << "no second report";
}

TEST_F(SignedSnapshotWindowTest, DeleteAndRenameTakeTheSignatureWithTheSnapshot) {
  // The trash used below lies in this temporary home, which must outlive both commands.
  TemporaryHome home;
  std::string snapshot = WriteSnapshotFile("Snap Of C on 1962003, 090000.txt", "Directory: C:\\", 1055980800);
  { std::ofstream(snapshot + ".sig") << "its signature"; }
  TDriftmark& w = Window();
  std::string renamed = work.Path() + "/Snapshots/Before the update.txt";
  dialogs->saveAnswers.push_back(QString::fromStdString(renamed));
  w.RenameSnapClick();
  EXPECT_FALSE(std::filesystem::exists(snapshot + ".sig"));
  EXPECT_EQ(ReadBytes(renamed + ".sig"), "its signature");

  // The rename left the snapshot selected under its new name, so this deletes "Before the
  // update.txt", and the trash holds the signature under that name too.
  w.DeleteSnapClick();
  EXPECT_TRUE(dialogs->errors.empty());
  EXPECT_FALSE(std::filesystem::exists(renamed + ".sig"));
  EXPECT_EQ(ReadBytes(home.DataFolder() + "/Trash/files/Before the update.txt.sig"), "its signature");
}

}  // namespace
}  // namespace driftmark::testing
