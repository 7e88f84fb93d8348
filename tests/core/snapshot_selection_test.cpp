/*
 * Checks how the snapshots of one drive are found among the entries of a folder, which of them
 * counts as the newest, and how a snapshot's time is worded. The fixture puts a temporary folder
 * under the letter C; tests write entries into its Snapshots folder, set their file times, and
 * compare the names and the newest that ListDriveSnapshots gives. Entries that are no snapshot of
 * the drive are laid beside a good one, which must still be listed. The clock and date checks use
 * no files.
 */
#include "snapshot/snapshot_selection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/fifo_watchdog.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::FinishesWithoutHanging;
using testing::LabelName;
using testing::ListingOrder;
using testing::MakeFifo;
using testing::SetFileTimes;
using testing::TempFolder;
using testing::TestPlatform;

// The date in the name runs day, month and year together without padding: 512003 is 5-1-2003 and
// 1962003 is 19-6-2003. By name the later date therefore sorts first, as '1' comes before '5'.
const char kOlderC[] = "Snap Of C on 512003, 090703.txt";
const char kNewerC[] = "Snap Of C on 1962003, 143005.txt";
const char kOfD[] = "Snap Of D on 1962003, 143005.txt";

std::string SnapshotText(const std::string& root) { return "4096\r\n\r\nDirectory: " + root + "\r\nFile: x\r\n"; }

// Drive C is a temporary folder with a Snapshots folder in it.
class SnapshotSelectionTest : public ::testing::Test {
 protected:
  SnapshotSelectionTest() {
    platform.AddDrive('C', drive.Path());
    drive.MakeFolder("Snapshots");
  }

  // The time is set after the writing, which would itself change it. Files written without a time
  // of their own share one default, which gives the test of equal times its ties.
  std::string Write(const std::string& name, const std::string& content, std::time_t written = 1056033005) {
    std::string host = drive.WriteFile("Snapshots/" + name, content);
    SetFileTimes(host, written);
    return host;
  }
  std::string Host(const std::string& name) const { return drive.Path() + "/Snapshots/" + name; }

  TempFolder drive;
  TestPlatform platform;
};

class NewestSnapshotTest : public SnapshotSelectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewestSnapshotTest, ListsTheDrivesSnapshotsSortedAndChoosesTheNewestWhateverTheListingOrder) {
  // Run both ways round, so that the newest is once listed first and once last.
  bool olderNameIsNewer = GetParam();
  // With true, kOlderC gets the time 1056033005 and kNewerC the earlier 1041757623, so a choice
  // made by the date in the name would fail that run.
  Write(kOlderC, SnapshotText("C:\\"), olderNameIsNewer ? 1056033005 : 1041757623);
  Write(kNewerC, SnapshotText("C:\\"), olderNameIsNewer ? 1041757623 : 1056033005);
  // Later than both files of C: if the drive were not compared, this one would be the newest.
  Write(kOfD, SnapshotText("D:\\"), 1100000000);

  SnapshotList list = ListDriveSnapshots(platform, "C:\\Snapshots\\", "C:\\");

  EXPECT_EQ(list.names, (std::vector<std::string>{kNewerC, kOlderC}));
  EXPECT_EQ(list.newest, olderNameIsNewer ? kOlderC : kNewerC);
  SnapshotList ofD = ListDriveSnapshots(platform, "C:\\Snapshots\\", "D:\\");
  EXPECT_EQ(ofD.names, (std::vector<std::string>{kOfD}));
  EXPECT_EQ(ofD.newest, kOfD);
}

INSTANTIATE_TEST_SUITE_P(BothWays, NewestSnapshotTest, ::testing::Bool());

TEST_F(SnapshotSelectionTest, OnEqualTimesTheFirstListedStays) {
  const char* names[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
  for (const char* name : names) Write(name, SnapshotText("C:\\"));
  // The directory order is up to the file system, so the expected name is asked for. Only a
  // strictly later time may replace the newest found so far.
  std::string firstListed = ListingOrder(drive.Path() + "/Snapshots").front();
  EXPECT_EQ(ListDriveSnapshots(platform, "C:\\Snapshots\\", "C:\\").newest, firstListed);
}

TEST_F(SnapshotSelectionTest, ADriveWithoutSnapshotsHasNone) {
  Write(kOfD, SnapshotText("D:\\"));
  SnapshotList list = ListDriveSnapshots(platform, "C:\\Snapshots\\", "C:\\");
  EXPECT_TRUE(list.names.empty());
  EXPECT_EQ(list.newest, "");
  // A missing folder gives an empty list instead of an error.
  EXPECT_TRUE(ListDriveSnapshots(platform, "C:\\Missing\\", "C:\\").names.empty());
}

// A sparse file of that many GiB of zeros: no line end in it anywhere.
void MakeZeros(const std::string& path, int gibibytes) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_GE(descriptor, 0) << path;
  // The length is set without writing data, so 20 GiB take next to no disk space. The number is
  // widened to off_t before the shift, since 20 << 30 does not fit a 32-bit int.
  EXPECT_EQ(ftruncate(descriptor, off_t{gibibytes} << 30), 0) << path;
  close(descriptor);
}

// The bytes this process has read from files so far, as the kernel counts them.
std::uint64_t BytesReadSoFar() {
  // The rchar count includes what read calls get from the page cache, so files just written do not
  // hide the reading.
  std::ifstream io("/proc/self/io");
  std::string label;
  std::uint64_t count = 0;
  while (io >> label >> count)
    if (label == "rchar:") return count;
  return 0;
}

// Listing the snapshots of a drive reads a few kilobytes of each file, however large: the
// list is read again at every keystroke in the drive box.
TEST_F(SnapshotSelectionTest, ReadsTheFirstLinesOfEachFileOnly) {
  // A proper head, then a line of 4 MiB: reading this file to its end would take sixteen times the
  // limit of 256 KiB.
  Write(kNewerC, SnapshotText("C:\\") + std::string(4 << 20, 'x') + "\r\n");
  // Waiting for the end of the first line here would mean reading all 20 GiB.
  MakeZeros(Host("zeros.txt"), 20);
  std::uint64_t before = BytesReadSoFar();
  SnapshotList list = ListDriveSnapshots(platform, "C:\\Snapshots\\", "C:\\");
  std::uint64_t read = BytesReadSoFar() - before;
  EXPECT_EQ(list.names, (std::vector<std::string>{kNewerC}));
  EXPECT_LT(read, std::uint64_t{256} << 10) << "bytes read to list two files";
}

struct PassedOverCase {
  const char* label;
  void (*make)(const TempFolder& drive, const std::string& hostPath);
};

class PassedOverTest : public SnapshotSelectionTest, public ::testing::WithParamInterface<PassedOverCase> {};

TEST_P(PassedOverTest, IsNotListedAndEndsNothing) {
  const PassedOverCase& c = GetParam();
  Write(kNewerC, SnapshotText("C:\\"));
  // The name is that of a snapshot of C, so an entry put here has to be turned down for its
  // content or its kind.
  std::string host = Host("Snap Of C on 512003, 090703.txt");
  c.make(drive, host);
  std::string fifo = Host("pipe");
  MakeFifo(fifo);  // a FIFO beside every case: opening it would hang the window

  SnapshotList list;
  // Opening a FIFO to read waits for a writer. The host path is handed over as well, since some
  // cases make it a FIFO or a link to one.
  EXPECT_TRUE(FinishesWithoutHanging({fifo, host}, [&] { list = ListDriveSnapshots(platform, "C:\\Snapshots\\", "C:\\"); }))
      << c.label << ": a FIFO was opened";
  EXPECT_EQ(list.names, (std::vector<std::string>{kNewerC})) << c.label;
  EXPECT_EQ(list.newest, kNewerC) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PassedOverTest,
    ::testing::Values(
        PassedOverCase{"fewer than three lines",
                       [](const TempFolder&, const std::string& path) { std::ofstream(path) << "4096\r\n\r\n"; }},
        PassedOverCase{"two lines and a line end",
                       [](const TempFolder&, const std::string& path) { std::ofstream(path) << "4096\r\nDirectory: C:\\\r\n"; }},
        PassedOverCase{"empty file", [](const TempFolder&, const std::string& path) { std::ofstream{path}; }},
        PassedOverCase{"third line of another drive",
                       [](const TempFolder&, const std::string& path) { std::ofstream(path) << SnapshotText("D:\\"); }},
        PassedOverCase{"third line with a small letter",
                       [](const TempFolder&, const std::string& path) { std::ofstream(path) << SnapshotText("c:\\"); }},
        PassedOverCase{"third line naming a folder",
                       [](const TempFolder&, const std::string& path) { std::ofstream(path) << SnapshotText("C:\\Windows\\"); }},
        PassedOverCase{"binary content",
                       [](const TempFolder&, const std::string& path) {
                         std::string bytes;
                         // 251 is a prime that does not divide 7919, so the bytes run through 0 to
                         // 250 again and again, NUL, CR and LF among them.
                         for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) % 251);
                         std::ofstream(path, std::ios::binary) << bytes;
                       }},
        PassedOverCase{"huge first line without an end",
                       [](const TempFolder&, const std::string& path) {
                         std::ofstream(path) << std::string(8 << 20, '9');
                       }},
        PassedOverCase{"huge first line before a third line of this drive",
                       [](const TempFolder&, const std::string& path) {
                         // The third line would match, but it lies behind 1 MiB of digits, further
                         // than the listing may look.
                         std::ofstream(path) << std::string(1 << 20, '9') << "\r\n\r\nDirectory: C:\\\r\n";
                       }},
        PassedOverCase{"20 GiB of zeros", [](const TempFolder&, const std::string& path) { MakeZeros(path, 20); }},
        PassedOverCase{"a snapshot still being written",
                       [](const TempFolder&, const std::string& path) {
                         // The text is that of a snapshot of C, so it is the name that has to keep
                         // it out of the list.
                         std::ofstream(std::filesystem::path(path).replace_filename(".driftmark-unfinished-7-1"))
                             << SnapshotText("C:\\");
                       }},
        PassedOverCase{"subfolder", [](const TempFolder&, const std::string& path) { mkdir(path.c_str(), 0755); }},
        PassedOverCase{"subfolder holding a snapshot",
                       [](const TempFolder&, const std::string& path) {
                         mkdir(path.c_str(), 0755);
                         std::ofstream(path + "/inner.txt") << SnapshotText("C:\\");
                       }},
        PassedOverCase{"FIFO", [](const TempFolder&, const std::string& path) { MakeFifo(path); }},
        PassedOverCase{"link to a FIFO",
                       [](const TempFolder&, const std::string& path) {
                         // The target lies in the same folder, so the listing meets both the FIFO
                         // and the link to it.
                         MakeFifo(path + ".fifo");
                         ASSERT_EQ(symlink((path + ".fifo").c_str(), path.c_str()), 0);
                       }},
        PassedOverCase{"link to a folder",
                       [](const TempFolder& drive, const std::string& path) {
                         ASSERT_EQ(symlink(drive.Path().c_str(), path.c_str()), 0);
                       }},
        PassedOverCase{"link to nothing",
                       [](const TempFolder&, const std::string& path) {
                         ASSERT_EQ(symlink("/nonexistent/file", path.c_str()), 0);
                       }}),
    LabelName());

struct ClockCase {
  int hour;
  int minute;
  const char* text;
};

// GoogleTest finds this by the argument's type and prints a failing case with it, such as 9:7.
void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.hour << ":" << c.minute; }

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, ShowsATwelveHourClock) {
  EXPECT_EQ(ClockText({.hour = GetParam().hour, .minute = GetParam().minute}), GetParam().text);
}

// Midnight stays 00 and noon stays 12; hours from 13 on lose twelve, so 13:05 becomes 01:05pm.
INSTANTIATE_TEST_SUITE_P(Times, ClockTextTest,
                         ::testing::Values(ClockCase{0, 0, "00:00am"}, ClockCase{0, 5, "00:05am"},
                                           ClockCase{9, 7, "09:07am"}, ClockCase{11, 59, "11:59am"},
                                           ClockCase{12, 0, "12:00pm"}, ClockCase{12, 30, "12:30pm"},
                                           ClockCase{13, 5, "01:05pm"}, ClockCase{14, 30, "02:30pm"},
                                           ClockCase{23, 59, "11:59pm"}));

TEST(SnapshotTimeText, ShowsTheUnpaddedDateAndTheClock) {
  EXPECT_EQ(SnapshotTimeText({2003, 6, 19, 14, 30, 5, 0}), "Snapshot taken on 19-6-2003 at 02:30pm");
  // Seconds and milliseconds are dropped, not rounded: 59.999 seconds past midnight still reads
  // 00:00am.
  EXPECT_EQ(SnapshotTimeText({2003, 1, 5, 0, 0, 59, 999}), "Snapshot taken on 5-1-2003 at 00:00am");
  EXPECT_EQ(SnapshotTimeText({2010, 12, 31, 12, 0, 0, 0}), "Snapshot taken on 31-12-2010 at 12:00pm");
}

}  // namespace
}  // namespace driftmark
