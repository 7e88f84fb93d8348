// Bad snapshot files are read safely, as the window shows it: Find Changes and Load Snapshot
// either work with what is there or say in a message box what is wrong with which file; the
// window never crashes, hangs or stays busy, and the next Find Changes works.
#include <QComboBox>
#include <functional>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

constexpr std::size_t kTenMegabytes = 10 << 20;

std::string WithLineEnds(const std::string& crLfText, const std::string& end) {
  std::string text;
  for (std::size_t start = 0; start < crLfText.size();) {
    std::size_t stop = crLfText.find("\r\n", start);
    text += crLfText.substr(start, stop - start) + end;
    start = stop + 2;
  }
  return text;
}

struct BadFileCase {
  const char* label;
  // The file's bytes, made from those of a real snapshot of drive C:.
  std::function<std::string(const std::string& real)> bytes;
  // What Find Changes' message box says after the file's path; empty when it works with it.
  const char* reason;
  // Whether Load Snapshot, which reads the first three lines only, takes it as one of C:.
  bool loads;
};

void PrintTo(const BadFileCase& value, std::ostream* out) { *out << value.label; }

const char kNotOfC[] = "not a snapshot of C:\\: its third line does not read \"Directory: C:\\\"";

class BadSnapshotWindowTest : public WindowTest, public ::testing::WithParamInterface<BadFileCase> {
 protected:
  BadSnapshotWindowTest() {
    driveC.WriteFile("a.txt", "a");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  }

  // Takes a real snapshot through the window and writes the case's file beside it.
  TDriftmark& WindowWithBadFile() {
    TDriftmark& w = Window();
    w.show();
    w.TakeSnapClick();
    std::string real = ReadBytes(work.Path() + "/Snapshots/Snap Of C on 1962003, 143005.txt");
    work.WriteFile("Snapshots/bad.txt", GetParam().bytes(real));
    return w;
  }
};

TEST_P(BadSnapshotWindowTest, FindChangesWorksWithItOrSaysWhatIsWrong) {
  TDriftmark& w = WindowWithBadFile();
  Controls ui(w);
  ui.SnapFileName->setEditText("bad.txt");
  w.SnapFileNameChange();
  ASSERT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\bad.txt");
  w.FindChangesClick();
  ExpectIdle(w);
  std::string reason = GetParam().reason;
  if (reason.empty()) {
    EXPECT_TRUE(dialogs->errors.empty()) << dialogs->errors[0].toStdString();
    EXPECT_TRUE(w.StatusText().startsWith("Finished scanning: C:\\ [")) << w.StatusText().toStdString();
    EXPECT_EQ(platform.opened.size(), 1u);
    return;
  }
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(), Shown("W:\\Snapshots\\bad.txt") + ": " + reason);
  EXPECT_EQ(w.StatusText(), "Aborted scanning: C:\\");
  EXPECT_EQ(ListingOrder(work.Path() + "/Reports"), std::vector<std::string>{});
  EXPECT_TRUE(platform.opened.empty());

  // The real snapshot, chosen again, is compared as ever.
  ui.SnapFileName->setEditText("Snap Of C on 1962003, 143005.txt");
  w.SnapFileNameChange();
  w.FindChangesClick();
  EXPECT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(w.StatusText(), "Finished scanning: C:\\ [0 new, 0 modified, 0 deleted]");
  EXPECT_EQ(platform.opened.size(), 1u);
  ExpectIdle(w);
}

TEST_P(BadSnapshotWindowTest, LoadSnapshotLoadsItOrSaysWhatIsWrong) {
  TDriftmark& w = WindowWithBadFile();
  std::string current = w.CurrentSnapshotPath;
  dialogs->openAnswers.push_back(QString::fromStdString(work.Path() + "/Snapshots/bad.txt"));
  w.LoadSnapClick();
  ExpectIdle(w);
  EXPECT_EQ(w.DrivePath, "C:\\");
  if (GetParam().loads) {
    EXPECT_TRUE(dialogs->errors.empty());
    EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\bad.txt");
    return;
  }
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(),
            Shown("W:\\Snapshots\\bad.txt") +
                ": no snapshot of a drive listed here: its third line does not end in the root of one");
  EXPECT_EQ(w.CurrentSnapshotPath, current);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSnapshotWindowTest,
    ::testing::Values(
        BadFileCase{"empty", [](const std::string&) { return std::string(); }, kNotOfC, false},
        BadFileCase{"binary",
                    [](const std::string&) {
                      std::string bytes;
                      for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
                      return bytes + bytes;
                    },
                    kNotOfC, false},
        BadFileCase{"one line of 10 MB", [](const std::string&) { return std::string(kTenMegabytes, 'x'); },
                    "its first line is longer than 4096 bytes: no snapshot's count of used bytes is", false},
        BadFileCase{"cut short", [](const std::string& real) { return real.substr(0, real.size() - 5); },
                    "its last line has no line end: the snapshot was cut short", true},
        BadFileCase{"a line longer than 16 MiB",
                    [](const std::string& real) { return real + std::string((16 << 20) + 1, 'x') + "\r\n"; },
                    "line 6 is longer than 16 MiB: no snapshot holds such a line", true},
        BadFileCase{"a folder path of 10 MB",
                    [](const std::string& real) {
                      return real + "\r\nDirectory: C:\\" + std::string(kTenMegabytes, 'f') + "\\\r\n";
                    },
                    "", true},
        BadFileCase{"LF only", [](const std::string& real) { return WithLineEnds(real, "\n"); }, "", true},
        BadFileCase{"CR only", [](const std::string& real) { return WithLineEnds(real, "\r"); }, "", true}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
