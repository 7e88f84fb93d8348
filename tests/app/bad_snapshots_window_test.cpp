// Bad snapshot files are read safely, as the window shows it: Find Changes and Load Snapshot
// either work with what is there or say in a message box what is wrong with which file; the
// window never crashes, hangs or stays busy, and the next Find Changes works.
#include <QComboBox>
#include <functional>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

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
  // What Load Snapshot, which reads the first three lines only, says after the file's path;
  // empty when it takes it as one of C:.
  const char* loadReason;
};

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
  std::string reason = GetParam().loadReason;
  if (reason.empty()) {
    EXPECT_TRUE(dialogs->errors.empty());
    EXPECT_EQ(w.CurrentSnapshotPath, "W:\\Snapshots\\bad.txt");
    return;
  }
  ASSERT_EQ(dialogs->errors.size(), 1u);
  EXPECT_EQ(dialogs->errors[0].toStdString(), Shown("W:\\Snapshots\\bad.txt") + ": " + reason);
  EXPECT_EQ(w.CurrentSnapshotPath, current);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSnapshotWindowTest,
    ::testing::Values(
        BadFileCase{"empty", [](const std::string&) { return std::string(); }, kNotOfC,
                    "the file is empty: it is no snapshot"},
        BadFileCase{"binary",
                    [](const std::string&) {
                      std::string bytes;
                      for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
                      return bytes + bytes;
                    },
                    kNotOfC, "the file holds binary data, not the text of a snapshot"},
        BadFileCase{"one line of 10 MB", [](const std::string&) { return std::string(kTenMegabytes, 'x'); },
                    "its first line is longer than 4096 bytes: no snapshot's count of used bytes is",
                    "its first line is longer than 4096 bytes: it is no snapshot"},
        BadFileCase{"a report of changes",
                    [](const std::string&) {
                      return "---\r\nReport of Changes on C:\\ as at 19/06/03 compared against \"a.txt\"\r\n---\r\n";
                    },
                    kNotOfC,
                    "this is a report of changes (\"Report of Changes on C:\\ as at 19/06/03 compared against "
                    "\"a.txt\"\"), which Find Changes writes, not a snapshot"},
        BadFileCase{"a snapshot's record",
                    [](const std::string&) { return "Driftmark snapshot record 1\r\nnote\r\nSnapshot: 1 2\r\n"; },
                    kNotOfC,
                    "this is the record that goes beside a snapshot (the snapshot is the file of the same name "
                    "without \".record\"), not a snapshot"},
        BadFileCase{"some other text", [](const std::string&) { return "Dear diary,\r\n\r\ntoday\r\n"; }, kNotOfC,
                    "it is no snapshot: its third line reads \"today\", where a snapshot's names its drive, such as "
                    "\"Directory: C:\\\""},
        BadFileCase{"two lines", [](const std::string&) { return "1\r\n\r\n"; }, kNotOfC,
                    "it is no snapshot: its third line is empty or missing, where a snapshot's names its drive, "
                    "such as \"Directory: C:\\\""},
        BadFileCase{"of a drive this machine lacks", [](const std::string&) { return "1\r\n\r\nDirectory: Q:\\\r\n"; },
                    "not a snapshot of C:\\: its third line does not read \"Directory: C:\\\"",
                    "a snapshot of Q:\\, a drive that this machine does not have now"},
        BadFileCase{"cut short", [](const std::string& real) { return real.substr(0, real.size() - 5); },
                    "its last line has no line end: the snapshot was cut short", ""},
        BadFileCase{"a line longer than 16 MiB",
                    [](const std::string& real) { return real + std::string((16 << 20) + 1, 'x') + "\r\n"; },
                    "line 6 is longer than 16 MiB: no snapshot holds such a line", ""},
        BadFileCase{"a folder path of 10 MB",
                    [](const std::string& real) {
                      return real + "\r\nDirectory: C:\\" + std::string(kTenMegabytes, 'f') + "\\\r\n";
                    },
                    "", ""},
        BadFileCase{"LF only", [](const std::string& real) { return WithLineEnds(real, "\n"); }, "", ""},
        BadFileCase{"CR only", [](const std::string& real) { return WithLineEnds(real, "\r"); }, "", ""}),
    LabelName());

}  // namespace
}  // namespace driftmark::testing
