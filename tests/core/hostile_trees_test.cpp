// Any tree ends, on any shape: deep chains past the system's path limit, a folder of 200,000
// files, link loops, links and mounts that lead elsewhere, and FIFOs, sockets and devices,
// which are described and never opened.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "scan/snapshot_walk.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"
#include "support/fifo_watchdog.h"
#include "support/scratch_mount.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::ExpectIoError;
using testing::FinishesWithoutHanging;
using testing::Join;
using testing::Lines;
using testing::RecordingHost;
using testing::ScratchMount;
using testing::Section;

constexpr long long kWrittenSeconds = 1056033005;  // 19-6-2003 14:30:05 UTC, as DriveScene's files

// An open folder, closed at the end of its scope.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Trees are built through folder handles, since their paths may exceed the system's limit.
Descriptor MakeFolderAt(int parent, const std::string& name) {
  if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("mkdirat " + name);
  int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) throw std::runtime_error("openat " + name + ": " + std::strerror(errno));
  return Descriptor(folder);
}

// A file of the given content, last written at the time DriveScene's files have.
void WriteFileAt(int folder, const std::string& name, const std::string& content) {
  Descriptor file(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) throw std::runtime_error("create " + name + ": " + std::strerror(errno));
  if (write(file.get(), content.data(), content.size()) != static_cast<ssize_t>(content.size()))
    throw std::runtime_error("write " + name);
  struct timespec times[2] = {{kWrittenSeconds, 0}, {kWrittenSeconds, 0}};
  futimens(file.get(), times);
}

// A chain of folders of one name, levels deep, with empty sibling folders at every level
// when asked; returns the deepest folder.
Descriptor MakeChain(const std::string& hostRoot, const std::string& name, int levels, int siblings) {
  Descriptor folder(open(hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int level = 0; level < levels; ++level) {
    for (int sibling = 0; sibling < siblings; ++sibling) MakeFolderAt(folder.get(), std::string("s").append(std::to_string(sibling)));
    folder = MakeFolderAt(folder.get(), name);
  }
  return folder;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Runs work on a thread whose stack is small, so that recursion by depth would overflow it.
void RunOnSmallStack(const std::function<void()>& work, std::size_t stackBytes) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

struct ChainCase {
  const char* label;
  int levels;
  std::size_t nameLength;
  int siblings;  // empty folders beside the chain at every level
};

class DeepTreeTest : public ::testing::TestWithParam<ChainCase> {};

// Recorded whole and compared back on a small stack; then one change of each kind at the
// bottom is reported as exactly that.
TEST_P(DeepTreeTest, IsRecordedAndComparedWholePastThePathLimit) {
  const ChainCase& chain = GetParam();
  DriveScene scene;
  std::string name(chain.nameLength, 'd');
  Descriptor bottom = MakeChain(scene.drive.Path(), name, chain.levels, chain.siblings);
  WriteFileAt(bottom.get(), "changed.txt", "x");
  WriteFileAt(bottom.get(), "gone.txt", "x");
  std::string bottomPath = "C:\\" + Repeat(name + "\\", chain.levels);
  ASSERT_GT(bottomPath.size(), static_cast<std::size_t>(PATH_MAX));

  SnapshotOutcome snapshot;
  Lines unchangedReport;
  RunOnSmallStack(
      [&] {
        RecordingHost snapshotHost;
        snapshot = TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\");
        unchangedReport = scene.ReportOf(scene.Find(snapshot.path));
      },
      256 * 1024);
  EXPECT_EQ(snapshot.counts.folders, 1 + chain.levels * (1 + chain.siblings));
  EXPECT_EQ(snapshot.counts.files, 2);
  Lines lines = scene.LinesOf(snapshot.path);
  EXPECT_EQ(Lines(lines.end() - 6, lines.end()),
            (Lines{"", "Directory: " + bottomPath, "File: " + bottomPath + "changed.txt",
                   lines[lines.size() - 3], "File: " + bottomPath + "gone.txt", lines.back()}));
  EXPECT_EQ(unchangedReport, scene.NoChanges(snapshot.path));

  DirectoryRecord changed = *scene.platform.LookupFile(bottomPath + "changed.txt");
  DirectoryRecord gone = *scene.platform.LookupFile(bottomPath + "gone.txt");
  WriteFileAt(bottom.get(), "changed.txt", "longer");
  ASSERT_EQ(unlinkat(bottom.get(), "gone.txt", 0), 0);
  WriteFileAt(bottom.get(), "new.txt", "n");
  Lines report;
  RunOnSmallStack([&] { report = scene.ReportOf(scene.Find(snapshot.path)); }, 256 * 1024);
  EXPECT_EQ(report, Join({scene.Header(snapshot.path), Section("New Files", scene.NewEntry(bottomPath + "new.txt")),
                          Section("Modified Files", scene.ModifiedEntry(bottomPath + "changed.txt", changed)),
                          Section("Deleted Files/Directories", scene.DeletedEntry(bottomPath + "gone.txt", gone))}));
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepTreeTest,
                         ::testing::Values(ChainCase{"2000 levels", 2000, 2, 1},
                                           ChainCase{"names of 255 bytes", 20, 255, 0}),
                         testing::LabelName());

TEST(WideFolder, TwoHundredThousandFilesAreRecordedAndComparedOneByOne) {
  constexpr int kFiles = 200000;
  DriveScene scene;
  Descriptor wide = MakeFolderAt(Descriptor(open(scene.drive.Path().c_str(), O_RDONLY | O_DIRECTORY)).get(), "wide");
  for (int i = 0; i < kFiles; ++i)
    ASSERT_EQ(mknodat(wide.get(), ("f" + std::to_string(i)).c_str(), S_IFREG | 0644, 0), 0) << i;
  RecordingHost snapshotHost;
  SnapshotOutcome snapshot = TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\");
  EXPECT_EQ(snapshot.counts.files, kFiles);
  Lines lines = scene.LinesOf(snapshot.path);
  ASSERT_EQ(lines.size(), 5u + 2 * kFiles);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("File: C:\\wide\\f", 0) == 0; }),
            kFiles);

  DirectoryRecord changed = *scene.platform.LookupFile("C:\\wide\\f123456");
  DirectoryRecord gone = *scene.platform.LookupFile("C:\\wide\\f99999");
  WriteFileAt(wide.get(), "f123456", "grown");
  struct timespec times[2] = {{0, UTIME_OMIT}, {changed.lastWriteTime / 1000, (changed.lastWriteTime % 1000) * 1000000}};
  ASSERT_EQ(utimensat(wide.get(), "f123456", times, 0), 0);
  ASSERT_EQ(unlinkat(wide.get(), "f99999", 0), 0);
  WriteFileAt(wide.get(), "new", "");
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot.path)),
            Join({scene.Header(snapshot.path), Section("New Files", scene.NewEntry("C:\\wide\\new")),
                  Section("Modified Files", scene.ModifiedEntry("C:\\wide\\f123456", changed)),
                  Section("Deleted Files/Directories", scene.DeletedEntry("C:\\wide\\f99999", gone))}));
}

struct SpecialNode {
  const char* name;
  mode_t type;
  dev_t device;
};

// Watches entries for being opened or read.
class OpenWatch {
 public:
  OpenWatch() : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  bool Watch(const std::string& hostPath) {
    return inotify_add_watch(inotify_.get(), hostPath.c_str(), IN_OPEN | IN_ACCESS | IN_DONT_FOLLOW) >= 0;
  }
  // The number of events seen so far.
  int Events() {
    alignas(inotify_event) char buffer[4096];
    int events = 0;
    for (ssize_t got; (got = read(inotify_.get(), buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        ++events;
    return events;
  }

 private:
  Descriptor inotify_;
};

// Links that loop, lead up, lead to the host's root, to another drive or nowhere, and FIFOs,
// sockets and device nodes: each is one file of the snapshot, described by itself, never
// opened; both walks end, and an unchanged drive shows no changes.
TEST(StrangeEntries, AreDescribedAsFilesNeverOpenedAndTheWalksEnd) {
  DriveScene scene;
  scene.Put("sub/inside.txt", "x");
  const std::pair<const char*, std::string> links[] = {
      {"loop a", "loop b"}, {"loop b", "loop a"}, {"self", "self"},         {"up", ".."},
      {"sub/up", ".."},     {"host root", "/"},   {"other drive", scene.work.Path()}, {"dangling", "nowhere"}};
  for (const auto& [name, target] : links)
    ASSERT_EQ(symlink(target.c_str(), (scene.drive.Path() + "/" + name).c_str()), 0) << name;
  const SpecialNode nodes[] = {{"fifo", S_IFIFO, 0},
                               {"socket", S_IFSOCK, 0},
                               {"char device", S_IFCHR, makedev(1, 3)},
                               {"block device", S_IFBLK, makedev(7, 250)}};
  OpenWatch watch;
  Lines expectedEntries = {"Directory: C:\\", "Directory: C:\\sub\\", "File: C:\\sub\\inside.txt", "FS: 1 [-----A---]"};
  for (const auto& [name, target] : links) {
    std::string path = std::string("C:\\") + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    expectedEntries.push_back("File: " + path);
    expectedEntries.push_back("FS: " + std::to_string(target.size()) + " [-----A---]");
  }
  for (const SpecialNode& node : nodes) {
    std::string hostPath = scene.drive.Path() + "/" + node.name;
    if (mknod(hostPath.c_str(), node.type | 0666, node.device) != 0) {
      EXPECT_TRUE(node.type == S_IFCHR || node.type == S_IFBLK) << node.name << ": " << std::strerror(errno);
      continue;  // devices need privileges that a test may lack
    }
    ASSERT_TRUE(watch.Watch(hostPath)) << node.name;
    expectedEntries.push_back(std::string("File: C:\\") + node.name);
    expectedEntries.push_back("FS: 0 [---S-A---]");
  }
  ASSERT_TRUE(watch.Watch(scene.drive.Path() + "/sub/inside.txt"));

  SnapshotOutcome snapshot;
  Lines report;
  bool inTime = FinishesWithoutHanging({scene.drive.Path() + "/fifo"}, [&] {
    RecordingHost snapshotHost;
    snapshot = TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\");
    report = scene.ReportOf(scene.Find(snapshot.path));
  });
  ASSERT_TRUE(inTime) << "a walk hung on the FIFO";
  EXPECT_EQ(watch.Events(), 0) << "an entry was opened";
  Lines entries;
  for (const std::string& line : scene.LinesOf(snapshot.path)) {
    std::size_t times = line.find(" CD: ");
    if (line.rfind("File: ", 0) == 0 || line.rfind("Directory: ", 0) == 0) entries.push_back(line);
    if (line.rfind("FS: ", 0) == 0) entries.push_back(line.substr(0, times));
  }
  std::sort(entries.begin(), entries.end());
  std::sort(expectedEntries.begin(), expectedEntries.end());
  EXPECT_EQ(entries, expectedEntries);
  EXPECT_EQ(report, scene.NoChanges(snapshot.path));
}

// Another file system inside the drive, and the drive bound again inside itself (a loop that
// no link expresses): both are recorded as folders and never walked into.
TEST(StrangeEntries, MountedFileSystemsInsideTheDriveAreRecordedButNotWalked) {
  DriveScene scene;
  scene.Put("top.txt", "t");
  std::string mounted = scene.drive.MakeFolder("mnt");
  std::string again = scene.drive.MakeFolder("again");
  ScratchMount disk = ScratchMount::SmallDisk(mounted, 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
  ScratchMount loop = ScratchMount::Bind(scene.drive.Path(), again);
  if (!loop.Mounted()) GTEST_SKIP() << loop.Error();
  scene.Put("mnt/inside.txt", "i");

  RecordingHost snapshotHost;
  SnapshotOutcome snapshot = TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\");
  Lines lines = scene.LinesOf(snapshot.path);
  Lines entries;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(entries),
               [](const std::string& line) { return line.rfind("File: ", 0) == 0 || line.rfind("Directory: ", 0) == 0; });
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (Lines{"Directory: C:\\", "Directory: C:\\again\\", "Directory: C:\\mnt\\", "File: C:\\top.txt"}));
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot.path)), scene.NoChanges(snapshot.path));
}

// Lowers the soft limit of open descriptors for a scope.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &old_);
    struct rlimit lowered = old_;
    lowered.rlim_cur = soft;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &old_); }

 private:
  struct rlimit old_ {};
};

// The limit under which exactly spare descriptors can still be opened: a new descriptor takes
// the lowest free number, and must stay below the limit.
rlim_t LimitLeaving(int spare) {
  int number = 0;
  for (int free = 0; free < spare; ++number)
    if (fcntl(number, F_GETFD) == -1) ++free;
  return static_cast<rlim_t>(number);
}

// The walk holds a folder open for every level that still has folders to visit, and a look-up
// holds the folders of its path: a tree deeper than the descriptors allowed is still recorded
// whole and compared whole.
TEST(DescriptorsRunShort, ATreeDeeperThanTheLimitIsRecordedAndComparedWhole) {
  DriveScene scene;
  const int kLevels = 300;
  Descriptor bottom = MakeChain(scene.drive.Path(), "d", kLevels, 2);
  WriteFileAt(bottom.get(), "changed.txt", "x");
  WriteFileAt(bottom.get(), "gone.txt", "x");
  std::string bottomPath = "C:\\" + Repeat("d\\", kLevels);
  RecordingHost snapshotHost;
  Lines unlimited = scene.LinesOf(TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\").path);
  DirectoryRecord changed = *scene.platform.LookupFile(bottomPath + "changed.txt");
  DirectoryRecord gone = *scene.platform.LookupFile(bottomPath + "gone.txt");

  DescriptorLimit limit(LimitLeaving(40));
  SnapshotOutcome snapshot = TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\");
  EXPECT_EQ(scene.LinesOf(snapshot.path), unlimited);
  EXPECT_EQ(snapshot.counts.folders, 1 + 3 * kLevels);
  WriteFileAt(bottom.get(), "changed.txt", "longer");
  ASSERT_EQ(unlinkat(bottom.get(), "gone.txt", 0), 0);
  WriteFileAt(bottom.get(), "new.txt", "n");
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot.path)),
            Join({scene.Header(snapshot.path), Section("New Files", scene.NewEntry(bottomPath + "new.txt")),
                  Section("Modified Files", scene.ModifiedEntry(bottomPath + "changed.txt", changed)),
                  Section("Deleted Files/Directories", scene.DeletedEntry(bottomPath + "gone.txt", gone))}));
}

// With no descriptor to spare even once the folders held for later are closed, the walk stops
// with an error naming the folder, and leaves no snapshot that lacks that folder's contents.
TEST(DescriptorsRunShort, AWalkThatCannotGoOnIsAnErrorNamingTheFolder) {
  DriveScene scene;
  Descriptor bottom = MakeChain(scene.drive.Path(), "d", 3, 1);
  RecordingHost snapshotHost;
  DescriptorLimit limit(LimitLeaving(2));  // the snapshot file and one folder
  IoError error = ExpectIoError([&] { TakeSnapshot(scene.platform, snapshotHost, "C:\\", "D:\\Snapshots\\"); });
  EXPECT_EQ(error.Path().rfind("C:\\", 0), 0u) << error.Path();
  EXPECT_TRUE(error.Path().ends_with('\\')) << error.Path();
  EXPECT_EQ(error.Reason(), std::strerror(EMFILE));
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Snapshots"), Lines{});
}

}  // namespace
}  // namespace driftmark
