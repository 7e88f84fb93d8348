/*
 * Runs the Linux platform against real files, folders, links, FIFOs and sockets in temporary
 * folders, and against the machine itself for its drives, clock and CPUs. Tests make entries by
 * host path, then ask for them by drive-letter path and compare the answers. LinuxPlatformTest
 * offers one folder as drive C, and two parameterised fixtures build on it: one for what a look-up
 * records, one for operations that must throw. WorkingFolderTest has two drives and a folder on
 * neither, so the letter in an answer tells which place was chosen. Tests whose needs the machine
 * cannot meet are skipped.
 */
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/io_error.h"
#include "support/case_names.h"
#include "support/expect_io_error.h"
#include "support/fifo_watchdog.h"
#include "support/placed_machine.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/time_zone.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::ExpectIoError;
using testing::FinishesWithoutHanging;
using testing::ListingOrder;
using testing::MakeFifo;
using testing::ReadBytes;
using testing::SetFileTimes;
using testing::TempFolder;
using testing::TestPlatform;

// Binding is what creates the socket's entry in the file system, and the entry stays after the
// descriptor is closed. A failed ASSERT leaves only this function, not the test that called it.
void MakeSocket(const std::string& hostPath) {
  int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(descriptor, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than the field, not just fit it: copy() writes no terminator, so the
  // last zero of the cleared address has to remain.
  ASSERT_LT(hostPath.size(), sizeof address.sun_path);
  hostPath.copy(address.sun_path, hostPath.size());
  ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << hostPath;
  close(descriptor);
}

// Drive C is a temporary folder.
class LinuxPlatformTest : public ::testing::Test {
 protected:
  // The folder exists by the time this body runs, because members are constructed first.
  LinuxPlatformTest() { platform.AddDrive('C', drive.Path()); }

  // Gives the host's name for an entry of drive C, for calls that go round the platform. The
  // relative part uses forward slashes.
  std::string Host(const std::string& relative) const { return drive.Path() + "/" + relative; }

  // Declared before the platform, so the folder outlives it when the fixture is torn down.
  TempFolder drive;
  TestPlatform platform;
};

// Six names are expected: the four made here and the two dot entries.
TEST_F(LinuxPlatformTest, ListsAFolderWithDotEntriesAndHiddenOnesInTheFileSystemsOrder) {
  drive.WriteFile("visible.txt", "1");
  drive.WriteFile(".hidden", "22");
  drive.MakeFolder("sub");
  drive.WriteFile("line\nbreak", "");
  std::vector<std::string> expected;
  // A line break, byte 0x0A, comes back as U+F00A, in UTF-8 EF 80 8A. The literal is split before
  // "break" because b is a hex digit and would be read as part of the escape.
  for (const std::string& name : ListingOrder(drive.Path(), true))
    expected.push_back(name == "line\nbreak" ? "line\xEF\x80\x8A" "break" : name);

  std::vector<std::string> names;
  for (const DirectoryRecord& record : platform.ListFolder("C:\\")) names.push_back(record.name);

  EXPECT_EQ(names, expected);
  EXPECT_EQ(names.size(), 6u);
}

TEST_F(LinuxPlatformTest, ListsASubfolderGivenWithOrWithoutItsBackslash) {
  drive.WriteFile("a/b/f.txt", "x");
  for (const char* path : {"C:\\a\\b\\", "C:\\a\\b"}) {
    std::vector<std::string> names;
    for (const DirectoryRecord& record : platform.ListFolder(path)) names.push_back(record.name);
    // Sorted here since this test is about the two spellings of the path, not about the order,
    // which the file system decides.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "f.txt"})) << path;
  }
  // A folder that is missing, or a file named as if it were a folder, yields an empty list and no
  // exception.
  EXPECT_TRUE(platform.ListFolder("C:\\missing\\").empty());
  EXPECT_TRUE(platform.ListFolder("C:\\a\\b\\f.txt\\").empty());
}

// The link leads to a folder that does hold f.txt, so an answer here would prove that it had been
// followed. Listing, look-up and existence test must all refuse it.
TEST_F(LinuxPlatformTest, DoesNotFollowALinkOnTheWayToAFolder) {
  drive.WriteFile("real/f.txt", "x");
  ASSERT_EQ(symlink("real", Host("link").c_str()), 0);
  EXPECT_TRUE(platform.ListFolder("C:\\link\\").empty());
  EXPECT_FALSE(platform.LookupFile("C:\\link\\f.txt"));
  EXPECT_FALSE(platform.DirectoryExists("C:\\link\\"));
}

struct RecordCase {
  const char* label;
  const char* name;  // host name in the drive's root
  // A plain function pointer, so the lambdas in the case table can capture nothing and get all
  // they need from the path.
  void (*make)(const std::string& hostPath);
  std::uint32_t attributes;
  std::uint64_t size;
};

// Takes its parameter through WithParamInterface because LinuxPlatformTest already derives from
// Test; TestWithParam would bring in a second Test base.
class LookupFileTest : public LinuxPlatformTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(LookupFileTest, DescribesTheEntry) {
  const RecordCase& c = GetParam();
  std::string host = Host(c.name);
  c.make(host);
  // Set last, since making the entry would itself move the times. The nanoseconds are cut to
  // milliseconds: 1056033005 s and 123456789 ns become 1056033005123.
  SetFileTimes(host, 1056033005, 123456789);  // 2003-06-19 14:30:05.123456789 UTC

  // The host path is turned into the program's form first, so the hidden file and the links go
  // through the same name conversion as the others.
  std::optional<DirectoryRecord> record = platform.LookupFile(*platform.ProgramPath(host));

  ASSERT_TRUE(record) << c.label;
  EXPECT_EQ(record->attributes, c.attributes) << c.label;
  EXPECT_EQ(record->Size(), c.size) << c.label;
  EXPECT_EQ(record->lastWriteTime, 1056033005123) << c.label;
  EXPECT_EQ(record->lastAccessTime, 1056033005123) << c.label;
  // The creation time cannot be set by the test, so the system is asked for it, without following
  // a link. Where the file system keeps none, the record is expected to carry the last-write time
  // instead.
  struct statx status {};
  ASSERT_EQ(statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status), 0);
  FileTime created = (status.stx_mask & STATX_BTIME)
                         ? FileTime{status.stx_btime.tv_sec} * 1000 + status.stx_btime.tv_nsec / 1000000
                         : record->lastWriteTime;
  EXPECT_EQ(record->creationTime, created) << c.label;
  EXPECT_FALSE(record->mountRoot) << c.label;
}

// Five bytes, matching the size of 5 that the plain cases expect.
void WriteFive(const std::string& path) { std::ofstream(path) << "12345"; }

INSTANTIATE_TEST_SUITE_P(
    Entries, LookupFileTest,
    ::testing::Values(
        RecordCase{"plain file", "plain.txt", WriteFive, kArchive, 5},
        RecordCase{"hidden file", ".profile", WriteFive, kHidden | kArchive, 5},
        RecordCase{"read-only file", "locked.txt",
                   [](const std::string& path) {
                     WriteFive(path);
                     // The mode is changed after the writing, because a file without write
                     // permission could not be opened for it by an ordinary user.
                     chmod(path.c_str(), 0444);
                   },
                   kReadOnly | kArchive, 5},
        RecordCase{"group may write, owner may not", "odd.txt",
                   [](const std::string& path) {
                     WriteFive(path);
                     // Mode 0464 lets the group write but not the owner. The entry still counts as
                     // read-only, so a write bit of the group does not lift the attribute.
                     chmod(path.c_str(), 0464);
                   },
                   kReadOnly | kArchive, 5},
        RecordCase{"empty file", "empty", [](const std::string& path) { std::ofstream{path}; }, kArchive, 0},
        RecordCase{"4 GiB sparse file", "big.bin",
                   [](const std::string& path) {
                     WriteFive(path);
                     // Stretching the file to 2^32 bytes takes almost no disk space. The size is
                     // the first that needs more than 32 bits: its lower half is 0, so a record
                     // that lost the upper half would report an empty file.
                     ASSERT_EQ(truncate(path.c_str(), 4294967296LL), 0);
                   },
                   kArchive, 4294967296ULL},
        RecordCase{"FIFO", "pipe", [](const std::string& path) { MakeFifo(path); }, kSystem | kArchive, 0},
        RecordCase{"socket", "sock", MakeSocket, kSystem | kArchive, 0},
        RecordCase{"link to a large file, described itself", "link",
                   [](const std::string& path) {
                     // The target is given 10000 bytes so that its size cannot be mistaken for the
                     // link's own, which is the length of the text "link-target", 11.
                     std::ofstream(path + "-target") << std::string(10000, 'x');
                     ASSERT_EQ(symlink("link-target", path.c_str()), 0);
                   },
                   kArchive, 11},
        RecordCase{"link to a folder is no folder", "folderlink",
                   [](const std::string& path) {
                     // The record must lack the directory attribute although the target is a
                     // folder. The size is again that of the link's text: "folderlink-target" has
                     // 17 bytes.
                     mkdir((path + "-target").c_str(), 0755);
                     ASSERT_EQ(symlink("folderlink-target", path.c_str()), 0);
                   },
                   kArchive, 17}),
    testing::LabelName());

TEST_F(LinuxPlatformTest, AFolderRecordHasTheDirectoryAttributeAndItsOwnSize) {
  std::string host = drive.MakeFolder("Folder");
  // Without any write bit the folder must show as read-only, whereas .config below keeps its write
  // permission and must not.
  chmod(host.c_str(), 0555);
  struct stat status {};
  // The size of a folder differs between file systems, so the expected value is asked of the
  // system and not written down.
  ASSERT_EQ(stat(host.c_str(), &status), 0);
  std::optional<DirectoryRecord> record = platform.LookupFile("C:\\Folder");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->attributes, kReadOnly | kDirectory | kArchive);
  EXPECT_EQ(record->Size(), static_cast<std::uint64_t>(status.st_size));
  EXPECT_EQ(record->name, "Folder");
  drive.MakeFolder(".config");
  EXPECT_EQ(platform.LookupFile("C:\\.config")->attributes, kHidden | kDirectory | kArchive);
}

TEST_F(LinuxPlatformTest, TheRecordNamesTheEntryAsStoredInTheProgramsForm) {
  drive.WriteFile("tab\tand\\slash.TXT", "x");
  // The host name holds a real tab and a real backslash. In the program's form they are U+F009 and
  // U+F05C, which keeps the backslash apart from the one that separates folders.
  std::optional<DirectoryRecord> record = platform.LookupFile("C:\\tab\xEF\x80\x89" "and\xEF\x81\x9C" "slash.TXT");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "tab\xEF\x80\x89" "and\xEF\x81\x9C" "slash.TXT");
  // Look-ups match exact bytes: another case is another name.
  EXPECT_FALSE(platform.LookupFile("C:\\tab\xEF\x80\x89" "and\xEF\x81\x9C" "slash.txt"));
}

// Sets an inode flag for the life of the guard; tells whether the file system took it.
class InodeFlag {
 public:
  // The path and flag are stored before Change uses them. A refusal is only remembered, so the
  // test can ask Set() and skip.
  InodeFlag(const std::string& hostPath, int flag) : path_(hostPath), flag_(flag) { set_ = Change(true); }
  // Clearing the flag matters for cleaning up: an immutable file cannot be deleted. The guards are
  // locals of the test, so they end before the fixture removes its folder.
  ~InodeFlag() {
    if (set_) Change(false);
  }
  bool Set() const { return set_; }

 private:
  // Reads the inode's flags, alters the one bit and writes them back, so the other flags survive.
  // True means that both calls succeeded.
  bool Change(bool on) {
    int descriptor = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag_ : flags & ~flag_;
    // The && keeps the write from running when the read failed; otherwise made-up flags would
    // replace the real ones.
    done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return done;
  }

  std::string path_;
  int flag_;
  bool set_ = false;
};

TEST_F(LinuxPlatformTest, NoDumpClearsTheArchiveAttributeAndImmutableMeansReadOnly) {
  std::string noDump = drive.WriteFile("nodump.txt", "x");
  std::string immutable = drive.WriteFile("immutable.txt", "x");
  InodeFlag noDumpFlag(noDump, FS_NODUMP_FL);
  InodeFlag immutableFlag(immutable, FS_IMMUTABLE_FL);
  // Setting the immutable flag needs a privilege that ordinary users lack, and some file systems
  // have no such flags at all.
  if (!noDumpFlag.Set() || !immutableFlag.Set()) GTEST_SKIP() << "the file system or the user cannot set inode flags";
  EXPECT_EQ(platform.LookupFile("C:\\nodump.txt")->attributes, 0u);
  EXPECT_EQ(platform.LookupFile("C:\\immutable.txt")->attributes, kReadOnly | kArchive);
}

// The loop covers roots, paths that end in a backslash, missing names, a file used as a folder, an
// unknown drive, and paths without a drive. None of them may yield a record.
TEST_F(LinuxPlatformTest, LookUpFindsNothingForFoldersPathsAndMissingEntries) {
  drive.WriteFile("a/f.txt", "x");
  for (const char* path : {"C:\\", "C:\\a\\", "C:\\a\\f.txt\\", "C:\\a\\missing.txt", "C:\\missing\\f.txt",
                           "C:\\a\\f.txt\\inside", "E:\\a\\f.txt", "a\\f.txt", ""})
    EXPECT_FALSE(platform.LookupFile(path)) << path;
  // The same folder is found once its closing backslash is left off. A drive letter matches in
  // either case, unlike the names after it.
  EXPECT_TRUE(platform.LookupFile("C:\\a"));
  EXPECT_TRUE(platform.LookupFile("c:\\a\\f.txt"));
}

// Whatever exists and is no folder counts as a file here, including a FIFO and a link to a folder.
// "C:" without its backslash names neither.
TEST_F(LinuxPlatformTest, ExistenceTestsTellFilesFromFolders) {
  drive.WriteFile("a/f.txt", "x");
  MakeFifo(Host("a/pipe"));
  ASSERT_EQ(symlink("a", Host("link").c_str()), 0);
  struct {
    const char* path;
    bool file;
    bool folder;
  } cases[] = {
      {"C:\\a\\f.txt", true, false}, {"C:\\a", false, true},     {"C:\\a\\", false, true},
      {"C:\\", false, true},         {"C:\\a\\pipe", true, false}, {"C:\\link", true, false},
      {"C:\\missing", false, false}, {"E:\\", false, false},      {"C:", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform.FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(platform.DirectoryExists(c.path), c.folder) << c.path;
  }
}

// Both files are read after the refusal: returning false is not enough if either had been touched.
// The later calls check a missing source and a target on an unknown drive, after which the source
// must still be there.
TEST_F(LinuxPlatformTest, RenameNeverReplacesAnExistingFile) {
  drive.WriteFile("old.txt", "old");
  drive.WriteFile("taken.txt", "taken");

  EXPECT_FALSE(platform.RenameFile("C:\\old.txt", "C:\\taken.txt"));
  EXPECT_EQ(ReadBytes(Host("taken.txt")), "taken");
  EXPECT_EQ(ReadBytes(Host("old.txt")), "old");

  EXPECT_TRUE(platform.RenameFile("C:\\old.txt", "C:\\new.txt"));
  EXPECT_EQ(ReadBytes(Host("new.txt")), "old");
  EXPECT_FALSE(platform.FileExists("C:\\old.txt"));

  EXPECT_FALSE(platform.RenameFile("C:\\missing.txt", "C:\\other.txt"));
  EXPECT_FALSE(platform.RenameFile("C:\\new.txt", "E:\\new.txt"));
  EXPECT_FALSE(platform.FileExists("C:\\other.txt"));
  EXPECT_TRUE(platform.FileExists("C:\\new.txt"));
}

TEST_F(LinuxPlatformTest, DeletesFilesButNoFolders) {
  drive.WriteFile("f.txt", "x");
  drive.MakeFolder("sub");
  EXPECT_TRUE(platform.DeleteFile("C:\\f.txt"));
  EXPECT_FALSE(platform.FileExists("C:\\f.txt"));
  // The file is already gone, so a second deletion reports false instead of throwing.
  EXPECT_FALSE(platform.DeleteFile("C:\\f.txt"));
  EXPECT_FALSE(platform.DeleteFile("C:\\sub"));
  EXPECT_TRUE(platform.DirectoryExists("C:\\sub"));
  EXPECT_FALSE(platform.DeleteFile("E:\\f.txt"));
}

TEST_F(LinuxPlatformTest, CreatesOneFolderLevel) {
  platform.CreateDirectory("C:\\Snapshots");
  EXPECT_TRUE(platform.DirectoryExists("C:\\Snapshots\\"));
  // The closing backslash is accepted here too.
  platform.CreateDirectory("C:\\Snapshots\\");  // an existing folder is no error
  EXPECT_TRUE(platform.DirectoryExists("C:\\Snapshots\\"));
}

// An operation that must fail with IoError naming the path and the system's reason.
struct FailureCase {
  // The case gives the path exactly as the error must show it. For a new file that is folder and
  // name joined, such as "C:\missing\" and "f.txt".
  const char* label;
  std::function<void(Platform&)> operation;
  const char* path;
  const char* reason;
};

class PlatformFailureTest : public LinuxPlatformTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PlatformFailureTest, ThrowsAnErrorNamingThePathAndTheReason) {
  const FailureCase& c = GetParam();
  drive.WriteFile("file.txt", "x");
  drive.MakeFolder("folder");
  MakeFifo(Host("pipe"));
  SCOPED_TRACE(c.label);
  // The error is kept so that its path, its reason and the joined text of what() can be checked
  // one by one.
  IoError error = ExpectIoError([&] { c.operation(platform); });
  EXPECT_EQ(error.Path(), c.path) << c.label;
  EXPECT_EQ(error.Reason(), c.reason) << c.label;
  EXPECT_EQ(std::string(error.what()), std::string(c.path) + ": " + c.reason) << c.label;
}

// A path on no drive has a wording of its own, except when changing folder, where the system's "No
// such file or directory" is expected. The system's reasons are compared in English, so these
// cases rely on an untranslated locale.
INSTANTIATE_TEST_SUITE_P(
    Operations, PlatformFailureTest,
    ::testing::Values(
        FailureCase{"folder in a missing folder", [](Platform& p) { p.CreateDirectory("C:\\missing\\sub"); },
                    "C:\\missing\\sub", "No such file or directory"},
        FailureCase{"folder where a file is", [](Platform& p) { p.CreateDirectory("C:\\file.txt"); }, "C:\\file.txt",
                    "File exists"},
        FailureCase{"folder on no drive", [](Platform& p) { p.CreateDirectory("Q:\\x"); }, "Q:\\x",
                    "the path lies on no drive"},
        FailureCase{"new file in a missing folder",
                    [](Platform& p) { p.CreateNewFile({.folder = "C:\\missing\\", .name = "f.txt"}); },
                    "C:\\missing\\f.txt", "No such file or directory"},
        FailureCase{"new file in a file",
                    [](Platform& p) { p.CreateNewFile({.folder = "C:\\file.txt\\", .name = "f.txt"}); },
                    "C:\\file.txt\\f.txt", "Not a directory"},
        FailureCase{"new file on no drive", [](Platform& p) { p.CreateNewFile({.folder = "Q:\\", .name = "f.txt"}); },
                    "Q:\\f.txt", "the path lies on no drive"},
        FailureCase{"open a missing file", [](Platform& p) { p.OpenFile("C:\\missing.txt"); }, "C:\\missing.txt",
                    "No such file or directory"},
        FailureCase{"open a folder", [](Platform& p) { p.OpenFile("C:\\folder"); }, "C:\\folder", "Is a directory"},
        FailureCase{"open a file on no drive", [](Platform& p) { p.OpenFile("Q:\\f.txt"); }, "Q:\\f.txt",
                    "the path lies on no drive"},
        FailureCase{"change to a missing folder", [](Platform& p) { p.SetCurrentDirectory("C:\\missing\\"); },
                    "C:\\missing\\", "No such file or directory"},
        FailureCase{"change to a file", [](Platform& p) { p.SetCurrentDirectory("C:\\file.txt"); }, "C:\\file.txt",
                    "Not a directory"},
        FailureCase{"change to no drive", [](Platform& p) { p.SetCurrentDirectory("Q:\\"); }, "Q:\\",
                    "No such file or directory"}),
    testing::LabelName());

TEST_F(LinuxPlatformTest, RefusesAFifoWithoutHanging) {
  MakeFifo(Host("pipe"));
  ASSERT_EQ(symlink("pipe", Host("pipelink").c_str()), 0);
  for (const char* path : {"C:\\pipe", "C:\\pipelink"}) {
    std::string reason;
    // Opening a FIFO for reading normally blocks until a writer comes. The watchdog is given the
    // pipe's own path in both rounds, as the link leads to that same FIFO.
    bool inTime = FinishesWithoutHanging({Host("pipe")}, [&] {
      IoError error = ExpectIoError([&] { platform.OpenFile(path); });
      reason = error.Path() + ": " + error.Reason();
    });
    EXPECT_TRUE(inTime) << path << " hung on open";
    EXPECT_EQ(reason, std::string(path) + ": not a regular file");
  }
}

TEST_F(LinuxPlatformTest, RefusesASocket) {
  MakeSocket(Host("sock"));
  IoError error = ExpectIoError([&] { platform.OpenFile("C:\\sock"); });
  EXPECT_EQ(error.Path(), "C:\\sock");
  // Only the presence of a reason is checked, not its wording.
  EXPECT_FALSE(error.Reason().empty());
}

// The buffer is larger than the 12 bytes of content, so one read returns them all, and the next
// returns 0 to mark the end.
TEST_F(LinuxPlatformTest, OpenedFilesReadToTheirEnd) {
  drive.WriteFile("f.txt", "new and more");
  std::unique_ptr<InputFile> input = platform.OpenFile("C:\\f.txt");
  char buffer[64];
  std::size_t got = input->Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got), "new and more");
  EXPECT_EQ(input->Read(buffer, sizeof buffer), 0u);
}

// The program's folder is kept apart from that of the process: getcwd must give the same answer
// before and after all the changes.
TEST_F(LinuxPlatformTest, TheCurrentDirectoryIsTheProgramsOwn) {
  drive.MakeFolder("a/b");
  char before[4096];
  ASSERT_TRUE(getcwd(before, sizeof before));

  // A closing backslash is dropped from what is reported, except at the root, where "C:\" keeps
  // it.
  platform.SetCurrentDirectory("C:\\a\\b\\");
  EXPECT_EQ(platform.CurrentDirectory(), "C:\\a\\b");
  platform.SetCurrentDirectory("C:\\");
  EXPECT_EQ(platform.CurrentDirectory(), "C:\\");
  platform.SetCurrentDirectory("C:\\a");
  EXPECT_EQ(platform.CurrentDirectory(), "C:\\a");
  // A change that fails must leave the earlier folder in force.
  EXPECT_THROW(platform.SetCurrentDirectory("C:\\a\\missing\\"), IoError);
  EXPECT_EQ(platform.CurrentDirectory(), "C:\\a");

  char after[4096];
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(after, before);
}

TEST_F(LinuxPlatformTest, AnswersFreeSpaceForItsDrivesOnly) {
  Result<DiskSpace> space = platform.DiskFreeSpace("C:\\");
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->freeToCaller, space->total);
  EXPECT_FALSE(platform.DiskFreeSpace("Q:\\"));
  // Marks the drive as one that gives no answer, so a known drive must also be able to yield an
  // empty result.
  platform.unanswering.insert("C:\\");
  EXPECT_FALSE(platform.DiskFreeSpace("C:\\"));
}

TEST(LinuxPlatform, ReadsThisMachinesDrivesAndClock) {
  TempFolder place;  // for the letter table
  testing::PlacedMachine platform;
  // Must be set before the drives are asked for, so that the table is kept in the temporary
  // folder.
  platform.executableFolder = place.Path();
  std::vector<Drive> drives = platform.Drives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front().Root(), "C:\\");
  EXPECT_EQ(drives.front().mountPoint, "/");
  // The root drive stands for "/", and the closing separator is carried over.
  EXPECT_EQ(platform.HostPath("C:\\etc\\"), "/etc/");

  // The clock is read just before Now(), so the two may differ slightly; the time of day is
  // allowed 5 seconds.
  std::time_t before = std::time(nullptr);
  LocalTime now = platform.Now();
  LocalTime expected = LocalTimeOf(FileTime{before} * 1000);
  EXPECT_EQ(now.year, expected.year);
  EXPECT_EQ(now.month, expected.month);
  EXPECT_EQ(now.day, expected.day);
  EXPECT_NEAR(now.hour * 3600 + now.minute * 60 + now.second,
              expected.hour * 3600 + expected.minute * 60 + expected.second, 5);
}

// Whether the walk's own reads went to the disk decides whether threads read ahead: a run of
// pages read is, a stray page (a block bitmap read to write the snapshot out) is not.
TEST(LinuxPlatform, TellsWhetherTheThreadReadFromTheDisk) {
  TempFolder place;
  testing::PlacedMachine platform;
  platform.executableFolder = place.Path();
  std::string file = place.WriteFile("data", std::string(256 * 1024, 'x'));
  int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so the data is first written to disk.
  // After that the read has to fetch the bytes anew, where the file system has a disk behind it.
  auto readUncached = [&](std::size_t bytes) {
    ASSERT_EQ(fdatasync(descriptor), 0);
    ASSERT_EQ(posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED), 0);
    std::string buffer(bytes, '\0');
    ASSERT_EQ(pread(descriptor, buffer.data(), bytes, 0), static_cast<ssize_t>(bytes));
  };
  // The answer is thrown away: each call tells of the reads since the one before, so this one
  // clears what setting up the file had caused.
  platform.ThreadReadFromDisk();
  ASSERT_EQ(posix_fadvise(descriptor, 0, 0, POSIX_FADV_RANDOM), 0);  // one page read is one page
  readUncached(4096);
  EXPECT_FALSE(platform.ThreadReadFromDisk());
  // Normal read-ahead is restored for the large read, 256 KiB or 64 pages of 4 KiB, which must
  // count as reading from the disk.
  ASSERT_EQ(posix_fadvise(descriptor, 0, 0, POSIX_FADV_NORMAL), 0);
  readUncached(256 * 1024);
  bool uncachedRead = platform.ThreadReadFromDisk();
  std::string again(256 * 1024, '\0');
  // Reads the same bytes once more without dropping them, so they come from memory and the answer
  // must fall back to false.
  ASSERT_EQ(pread(descriptor, again.data(), again.size(), 0), static_cast<ssize_t>(again.size()));
  EXPECT_FALSE(platform.ThreadReadFromDisk()) << "read from the cache";
  close(descriptor);
  // Checked last, so that the two expectations of false are still tested on a file system that
  // never reads from a disk.
  if (!uncachedRead) GTEST_SKIP() << "the file system of " << file << " keeps no pages to drop (tmpfs?)";
}

// The CPUs that the walk's threads may use are those of the affinity, as taskset narrows it,
// not the machine's: asked on a thread of its own, so that the test's other threads keep theirs.
TEST(LinuxPlatform, CountsTheCpusOfTheAffinity) {
  testing::PlacedMachine platform;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(platform.UsableCpus(), CPU_COUNT(&allowed));
  // The allowed CPUs need not start at 0 or follow one another, so their numbers are collected
  // before some are picked.
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    // A machine with a single usable CPU can only run the first round.
    if (count > cpus.size()) continue;
    int counted = 0;
    std::thread([&] {
      cpu_set_t narrowed;
      CPU_ZERO(&narrowed);
      for (std::size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &narrowed);
      // Zero names the calling thread, so only this one is narrowed. If the system refuses, the
      // count stays 0 and the expectation below fails.
      if (sched_setaffinity(0, sizeof narrowed, &narrowed) == 0) counted = platform.UsableCpus();
    }).join();
    EXPECT_EQ(counted, static_cast<int>(count));
  }
}

TEST(LinuxPlatform, TellsTheRootOfAnotherFileSystem) {
  TempFolder place;  // for the letter table
  testing::PlacedMachine platform;
  platform.executableFolder = place.Path();
  // In mountinfo the root of the mount stands just before its mount point, so " / /proc " finds a
  // whole file system mounted at /proc and not a part of one.
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  bool procMounted = false;
  while (std::getline(mounts, line)) procMounted = procMounted || line.find(" / /proc ") != std::string::npos;
  if (!procMounted) GTEST_SKIP() << "/proc is no mount point here";
  std::optional<DirectoryRecord> proc = platform.LookupFile("C:\\proc");
  ASSERT_TRUE(proc);
  EXPECT_TRUE(proc->mountRoot);
  std::optional<DirectoryRecord> usr = platform.LookupFile("C:\\usr");
  ASSERT_TRUE(usr);
  EXPECT_FALSE(usr->mountRoot);
}

// Sets an environment variable for one test and puts the old value back.
class EnvironmentGuard {
 public:
  // A null value removes the variable for the test, which is not the same as setting it to an
  // empty string.
  EnvironmentGuard(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Kept apart from the text so that a variable that was set but empty is restored as such. The
    // text is copied because setenv may invalidate what getenv returned.
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Guards undo their changes in reverse order of declaration, each putting back what it found.
  ~EnvironmentGuard() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// The platform with its executable placed where a test says.
class PlacedExecutablePlatform : public TestPlatform {
 public:
  std::string executableFolder;

 protected:
  // Replaces the look-up of the running executable, so a test can move it between calls by
  // assigning the member.
  std::string ExecutableFolder() override { return executableFolder; }
};

class WorkingFolderTest : public ::testing::Test {
 protected:
  // C serves as the place of the executable and D as that of the user's data, so the two choices
  // cannot be confused.
  WorkingFolderTest() {
    platform.AddDrive('C', c.Path());
    platform.AddDrive('D', d.Path());
  }

  TempFolder c;
  TempFolder d;
  TempFolder nowhere;  // on no drive
  PlacedExecutablePlatform platform;
};

TEST_F(WorkingFolderTest, BesideTheExecutableWhenThatLiesOnADrive) {
  platform.executableFolder = c.MakeFolder("Program Files/Driftmark");
  EXPECT_EQ(platform.WorkingFolder(), "C:\\Program Files\\Driftmark");
  // At the root of a drive the answer keeps its backslash; for a folder below it there is none.
  platform.executableFolder = c.Path();
  EXPECT_EQ(platform.WorkingFolder(), "C:\\");
}

// Root can write to /usr/bin: an installed copy must still keep its data in the user's folder.
TEST_F(WorkingFolderTest, TheUsersDataFolderWhenTheExecutableIsInstalled) {
  EnvironmentGuard dataHome("XDG_DATA_HOME", (d.Path() + "/data").c_str());
  // These folders lie on drive C, so an answer beside the executable would be possible. Getting D
  // shows that the installed place was passed over.
  for (const char* installed : {"usr/bin", "usr/local/bin", "opt/driftmark/bin"}) {
    platform.executableFolder = c.MakeFolder(installed);
    EXPECT_EQ(platform.WorkingFolder(), "D:\\data\\driftmark") << installed;
  }
}

// Only a last folder named exactly "bin" marks an installed program; neither a similar ending nor
// a bin further up the path does.
TEST_F(WorkingFolderTest, BesideAnExecutableOutsideAnInstallationsProgramFolder) {
  struct {
    const char* folder;
    const char* working;
  } cases[] = {
      {"build-test", "C:\\build-test"},
      {"cabin", "C:\\cabin"},          // ends like bin, but is another name
      {"bin/tools", "C:\\bin\\tools"},  // below a program folder
  };
  for (const auto& [folder, working] : cases) {
    platform.executableFolder = c.MakeFolder(folder);
    EXPECT_EQ(platform.WorkingFolder(), working) << folder;
  }
}

TEST_F(WorkingFolderTest, TheUsersDataFolderWhenTheExecutableLiesOnNoDrive) {
  platform.executableFolder = nowhere.Path();
  EnvironmentGuard dataHome("XDG_DATA_HOME", (d.Path() + "/data").c_str());
  EXPECT_EQ(platform.WorkingFolder(), "D:\\data\\driftmark");
  // Nothing made "data" beforehand, so both levels must have been created by the call.
  EXPECT_TRUE(platform.DirectoryExists("D:\\data\\driftmark\\"));
}

TEST_F(WorkingFolderTest, TheHomeFoldersDataFolderWithoutXdgDataHome) {
  platform.executableFolder = nowhere.Path();
  // The null value takes the variable away, which leaves HOME to decide. The home folder does not
  // exist yet either, so the whole chain below D has to be made.
  EnvironmentGuard dataHome("XDG_DATA_HOME", nullptr);
  EnvironmentGuard home("HOME", (d.Path() + "/alice").c_str());
  EXPECT_EQ(platform.WorkingFolder(), "D:\\alice\\.local\\share\\driftmark");
  EXPECT_TRUE(platform.DirectoryExists("D:\\alice\\.local\\share\\driftmark\\"));
}

TEST_F(WorkingFolderTest, ARelativeXdgDataHomeIsIgnored) {
  platform.executableFolder = nowhere.Path();
  // HOME is set as well, so the fallback has a known place and the answer shows that the relative
  // value was not used.
  EnvironmentGuard dataHome("XDG_DATA_HOME", "relative/data");
  EnvironmentGuard home("HOME", (d.Path() + "/bob").c_str());
  EXPECT_EQ(platform.WorkingFolder(), "D:\\bob\\.local\\share\\driftmark");
}

TEST_F(WorkingFolderTest, TheDataFolderReachedThroughALinkCanBeListed) {
  // Home folders are often reached through a link (/home -> /var/home); the program's paths
  // follow no link, so the working folder must be the link's target.
  platform.executableFolder = nowhere.Path();
  std::string real = d.MakeFolder("var/home/carol");
  // The link's target is relative to the folder it lies in, so D:\home leads to D:\var\home and
  // both stay on the drive.
  ASSERT_EQ(symlink("var/home", (d.Path() + "/home").c_str()), 0);
  EnvironmentGuard dataHome("XDG_DATA_HOME", nullptr);
  EnvironmentGuard home("HOME", (d.Path() + "/home/carol").c_str());
  std::string folder = platform.WorkingFolder();
  EXPECT_EQ(folder, "D:\\var\\home\\carol\\.local\\share\\driftmark");
  // Checked through the platform, which refuses a path with a link in it, so this succeeds only
  // for the resolved folder.
  EXPECT_TRUE(platform.DirectoryExists(folder + "\\"));
}

TEST_F(WorkingFolderTest, ADataFolderOnNoDriveIsAnErrorNamingIt) {
  platform.executableFolder = nowhere.Path();
  EnvironmentGuard dataHome("XDG_DATA_HOME", (nowhere.Path() + "/data").c_str());
  IoError error = ExpectIoError([&] { platform.WorkingFolder(); });
  // The error carries the host path, since a folder on no drive has no path in the program's form.
  EXPECT_EQ(error.Path(), nowhere.Path() + "/data/driftmark");
  EXPECT_EQ(error.Reason(), "the folder lies on no drive");
}

TEST_F(WorkingFolderTest, ADataFolderThatCannotBeMadeIsAnErrorNamingIt) {
  platform.executableFolder = nowhere.Path();
  std::string file = d.WriteFile("plain-file", "x");
  // The data home is a plain file, so making a folder inside it fails with the system's own
  // reason.
  EnvironmentGuard dataHome("XDG_DATA_HOME", file.c_str());
  IoError error = ExpectIoError([&] { platform.WorkingFolder(); });
  EXPECT_EQ(error.Path(), file + "/driftmark");
  EXPECT_EQ(error.Reason(), "Not a directory");
}

// A copy run from a memory file system (a tmpfs below the root's folders, whose paths are the
// root drive's) keeps its files in the data folder, the letter table included: beside it they
// would be lost at the next boot.
TEST(WorkingFolderOfThisMachine, TheDataFolderWhenTheExecutableLiesOnAMemoryFileSystem) {
  TempFolder place;
  // A disk of 1 << 20 bytes, 1 MiB, is mounted over the folder. It is declared after the folder,
  // so it goes before the folder is removed.
  testing::ScratchMount memory = testing::ScratchMount::SmallDisk(place.Path(), 1 << 20);
  if (!memory.Mounted()) GTEST_SKIP() << memory.Error();
  TempFolder home;
  EnvironmentGuard dataHome("XDG_DATA_HOME", (home.Path() + "/data").c_str());
  testing::PlacedMachine platform;
  platform.executableFolder = place.Path();
  std::string folder = platform.WorkingFolder();
  // The expected path is resolved first, because the working folder has its links resolved and the
  // temporary folder might be reached through one.
  EXPECT_EQ(platform.HostPath(folder), std::filesystem::canonical(home.Path() + "/data/driftmark").string());
  EXPECT_TRUE(std::filesystem::exists(home.Path() + "/data/driftmark/Drive Letters.txt"));
  EXPECT_FALSE(std::filesystem::exists(place.Path() + "/Drive Letters.txt"));
}

TEST(LocalTimeOf, ConvertsWithTheZoneAndKeepsMilliseconds) {
  // Fixes the zone, so the hour expected below does not depend on the machine's setting.
  testing::ZoneGuard utc("UTC0");
  // The last three digits are the milliseconds; the seconds before them stand for 2003-06-19
  // 14:30:05 UTC.
  LocalTime time = LocalTimeOf(1056033005123);
  EXPECT_EQ(time.year, 2003);
  EXPECT_EQ(time.month, 6);
  EXPECT_EQ(time.day, 19);
  EXPECT_EQ(time.hour, 14);
  EXPECT_EQ(time.minute, 30);
  EXPECT_EQ(time.second, 5);
  EXPECT_EQ(time.millisecond, 123);
}

TEST(ShortDateText, UsesTheLocalesShortDate) {
  // The tests run in the C locale, whose short date is mm/dd/yy.
  EXPECT_EQ(ShortDateText({2003, 6, 19, 0, 0, 0, 0}), "06/19/03");
  // One-digit months and days must be padded with a zero.
  EXPECT_EQ(ShortDateText({2003, 1, 5, 0, 0, 0, 0}), "01/05/03");
}

}  // namespace
}  // namespace driftmark
