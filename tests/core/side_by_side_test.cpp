// Find Changes and diff read a snapshot beside the walk (or beside the newer snapshot) where
// both come in the walk's order, and through an index of the whole drive otherwise. Each way
// must give the same report, byte for byte, and tell a sink the same events in the same order.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/program_path.h"
#include "report/deep_change_items.h"
#include "report/find_changes.h"
#include "report/snapshot_diff.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_record.h"
#include "support/case_names.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::RecordingHost;
using testing::TempFolder;
using testing::TestPlatform;

using testing::Lines;

// Turns each event into one string: the action's number, the path, the details before and now, and
// what changed, with | between. Two runs can then be compared with ==, and nothing kept depends on
// the views passed in.
class EventRecorder : public ChangeSink {
 public:
  void Found(ChangeAction action, std::string_view path, const DetailsLines& details,
             const DeepState& deep) override {
    std::string changed = deep.changed ? ChangedText(*deep.changed) : "";
    events.push_back(std::to_string(static_cast<int>(action)) + "|" + std::string(path) + "|" +
                     std::string(details.before) + "|" + std::string(details.now) + "|" + changed);
  }
  Lines events;
};

// The drive folder is the tree that is scanned, as C:, and work holds the snapshots and reports,
// as D:. Kept apart, what a run writes does not show up in the tree it compares.
struct Scene {
  TempFolder drive;
  TempFolder work;
  TestPlatform platform;

  void Put(const std::string& relative, const std::string& content = "x") { drive.WriteFile(relative, content); }
  void Remove(const std::string& relative) { std::filesystem::remove_all(drive.Path() + "/" + relative); }
};

// A snapshot's text as another tool or another locale's order of names could have written it.
using Reorder = std::function<std::string(const std::string& text)>;

// The snapshot's blocks: the lines before the first "Directory: " line, then one block per
// folder, each ending with the empty line that parts it from the next (none after the last).
std::vector<Lines> Blocks(const std::string& text) {
  // Block 0 is there from the start, for the lines before the first folder. A Directory line opens
  // a block and becomes its first line. Text behind the last line end is dropped, which Rewrite
  // would notice by the size.
  std::vector<Lines> blocks(1);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    if (line.starts_with("Directory: ")) blocks.emplace_back();
    blocks.back().push_back(line);
  }
  return blocks;
}

// Undoes Blocks byte for byte, provided the text ended in a line end.
std::string Text(const std::vector<Lines>& blocks) {
  std::string text;
  for (const Lines& block : blocks)
    for (const std::string& line : block) text += line + "\r\n";
  return text;
}

// The folders but the root in the opposite order, as a walk that enters them in the file
// system's listing order could give them.
std::string FoldersReversed(const std::string& text) {
  std::vector<Lines> blocks = Blocks(text);
  // The parting empty lines come off before the folders move and go back on after, since another
  // block will then be last and must have none. Block 0 and the root's block 1 keep their places:
  // head, root, a, b becomes head, root, b, a.
  for (std::size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i].back().empty()) blocks[i].pop_back();
  if (blocks.size() > 2) std::reverse(blocks.begin() + 2, blocks.end());
  for (std::size_t i = 1; i + 1 < blocks.size(); ++i) blocks[i].push_back("");
  return Text(blocks);
}

// Each folder's files by their bytes, as a snapshot taken under the C locale's order has them.
std::string FilesByBytes(const std::string& text) {
  std::vector<Lines> blocks = Blocks(text);
  for (std::size_t b = 1; b < blocks.size(); ++b) {
    Lines& block = blocks[b];
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t first = 1;
    std::size_t last = block.back().empty() ? block.size() - 1 : block.size();
    for (std::size_t i = first; i + 1 < last; i += 2) files.emplace_back(block[i], block[i + 1]);
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i < files.size(); ++i) {
      block[first + 2 * i] = files[i].first;
      block[first + 2 * i + 1] = files[i].second;
    }
  }
  return Text(blocks);
}

struct TreeCase {
  const char* label;
  std::function<void(Scene&)> before;  // the tree when the older snapshot is taken
  std::function<void(Scene&)> after;   // what changed since
};

void ManySiblings(Scene& scene) {
  // These names sort differently by bytes and by a locale's rules. By bytes they run -y, B, Z, _x,
  // a-b, a.b, a10, a9, b, z z; a locale may pass over punctuation or put b beside B.
  for (const char* name : {"a10", "a9", "B", "b", "_x", "-y", "Z", "z z", "a.b", "a-b"}) {
    scene.Put(std::string(name) + "/f.txt");
    scene.Put(std::string(name) + "/" + name + ".txt", "12");
    scene.Put(name, "file beside");
  }
}

const TreeCase kCases[] = {
    {"plain",
     [](Scene& s) {
       for (const char* path : {"a.txt", "b.txt", "old/1.txt", "old/deep/2.txt", "keep/k.txt"}) s.Put(path);
     },
     [](Scene& s) {
       // One byte becomes ten, so the size shows the change even if both writes get the same time.
       s.Put("a.txt", "longer now");
       s.Remove("b.txt");
       s.Put("c.txt");
       s.Remove("old");
       s.Put("new/deep/x.txt");
       s.Put("keep/sub/k2.txt");
     }},
    {"case twins",
     [](Scene& s) {
       for (const char* path : {"a.txt", "A.txt", "x/1", "X/2", "X/x/3", "x/X/4"}) s.Put(path);
     },
     [](Scene& s) {
       s.Remove("A.txt");
       s.Put("X/3");
       s.Put("x/1", "changed");
       // x/X goes and x/x comes, while X/x stays: a comparison that folded case would take the new
       // folder for the old one.
       s.Remove("x/X");
       s.Put("x/x/5");
     }},
    {"names that collate equal",
     [](Scene& s) {
       // The first two names look alike, an e with a combining accent and a single é; the others
       // are ß, ss and SS. The changes below touch one twin and leave the other, so mixing them up
       // shows.
       for (const char* name : {"e\xCC\x81", "\xC3\xA9", "\xC3\x9F", "ss", "SS"}) {
         s.Put(std::string(name) + ".txt");
         s.Put(std::string(name) + "/in.txt");
       }
     },
     [](Scene& s) {
       s.Remove("\xC3\xA9.txt");
       s.Put("e\xCC\x81/in.txt", "changed");
       s.Remove("ss");
       s.Put("\xC3\x9F/new.txt");
     }},
    {"hostile names",
     [](Scene& s) {
       // The names hold what the snapshot's text uses as marks: line ends, backslashes, blanks at
       // either end, and the labels File: and Directory:. The byte \xFF is not valid UTF-8.
       for (const char* path : {"line\nbreak.txt", "back\\slash", "bad\xFF.bin", "File: x", " lead", "trail ",
                                "ctl\x01/in", "Directory: y/z", "dir\\x/w"})
         s.Put(path);
     },
     [](Scene& s) {
       s.Put("line\nbreak.txt", "changed");
       s.Remove("back\\slash");
       // The old bad\xFF.bin is still there, so two names that differ only in an invalid byte must
       // not be taken for one file.
       s.Put("bad\xFE.bin");
       s.Remove("ctl\x01");
       s.Put("Directory: y/new");
     }},
    {"folders become files and files folders",
     [](Scene& s) {
       for (const char* path : {"p/q.txt", "p/deeper/r.txt", "r", "t/u"}) s.Put(path);
     },
     [](Scene& s) {
       s.Remove("p");
       s.Put("p");
       s.Remove("r");
       s.Put("r/s.txt");
       s.Remove("t/u");
       s.Put("t/u/v");
     }},
    {"folders not read now",
     [](Scene& s) {
       for (const char* path : {"u/1.txt", "u/2.txt", "u/v/3.txt", "w/4.txt", "gone/5.txt"}) s.Put(path);
     },
     [](Scene& s) {
       // The failures are set only now, so they do not touch the older snapshot. Both ways must
       // then treat the files of u and w alike, and gone, which really was removed, too.
       s.platform.failingListings["C:\\u\\"] = {3, EIO};
       s.platform.failingOpens["C:\\w\\"] = EIO;
       s.Remove("gone");
       s.Put("u/new.txt");
     }},
    {"file systems mounted over folders",
     [](Scene& s) {
       for (const char* path : {"m/1.txt", "m/n/2.txt", "blocked/3.txt", "rest.txt"}) s.Put(path);
     },
     [](Scene& s) {
       s.platform.mountRoots.insert("C:\\m\\");
       s.platform.blockedFolders.insert("C:\\blocked\\");
       s.Remove("rest.txt");
     }},
    {"folders the snapshot could not read",
     [](Scene& s) {
       for (const char* path : {"g/1.txt", "g/h/2.txt", "fine/3.txt"}) s.Put(path);
       // Here the failure is in place while the older snapshot is taken and is cleared before the
       // newer state is read.
       s.platform.failingListings["C:\\g\\"] = {3, EIO};
     },
     [](Scene& s) {
       s.platform.failingListings.clear();
       s.Put("g/h/new.txt");
       s.Put("fine/new.txt");
     }},
    {"many siblings in another order of bytes", ManySiblings,
     [](Scene& s) {
       s.Remove("a9");
       s.Remove("B/B.txt");
       s.Put("b/new.txt");
       s.Put("_x", "changed");
       s.Put("a-b/a-b.txt", "changed");
       s.Put("A10/new.txt");
     }},
};

struct OrderCase {
  const char* label;
  Reorder reorder;  // null: as the walk wrote it
};

// A null reorder makes the std::function test false, and the tests then leave the snapshot and its
// record as written. The other two change one order each, folders or files.
const OrderCase kOrders[] = {
    {"as taken", nullptr},
    {"folders in another order", FoldersReversed},
    {"files in another locale's order", FilesByBytes},
};

struct Outcome {
  std::string report;
  Lines events;
};

// gtest builds the fixture anew for each case, so failing folders, mounts and the clock set by one
// case do not reach the next.
class SideBySideTest : public ::testing::TestWithParam<std::tuple<TreeCase, OrderCase>> {
 protected:
  SideBySideTest() {
    scene.platform.AddDrive('C', scene.drive.Path());
    scene.platform.AddDrive('D', scene.work.Path());
  }

  const TreeCase& Tree() const { return std::get<0>(GetParam()); }
  const Reorder& Reordered() const { return std::get<1>(GetParam()).reorder; }

  std::string Take() {
    RecordingHost host;
    std::string path = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\").path;
    EXPECT_FALSE(path.empty());
    return path;
  }

  // Rewritten in another order, without the record that would refuse the rewritten bytes.
  void Rewrite(const std::string& snapshot) {
    std::string hostPath = *scene.platform.HostPath(snapshot);
    std::string text = testing::ReadBytes(hostPath);
    std::string reordered = Reordered()(text);
    // A reorder only moves whole lines, so another size means that lines were lost or added.
    // ASSERT leaves just this function; the test itself goes on.
    ASSERT_EQ(reordered.size(), text.size());
    std::filesystem::remove(hostPath + ".record");
    std::filesystem::remove(hostPath);
    scene.work.WriteFile("Snapshots/" + NameOf(snapshot), reordered);
  }

  // With byIndex true the run is made to use the index; false leaves the choice to FindChanges.
  // The report is read right after the run, before another one writes into the same folder.
  Outcome Find(const std::string& snapshot, bool byIndex) {
    RecordingHost host;
    EventRecorder recorder;
    FindChangesJob job{.drivePath = "C:\\",
                       .reportDir = "D:\\Reports\\",
                       .snapshotPath = snapshot,
                       .snapshotName = NameOf(snapshot)};
    job.sink = &recorder;
    job.byIndex = byIndex;
    FindChangesOutcome outcome = FindChanges(scene.platform, host, job);
    return {testing::ReadBytes(*scene.platform.HostPath(outcome.reportPath)), recorder.events};
  }

  Outcome Diff(const std::string& older, const std::string& newer, bool byIndex) {
    RecordingHost host;
    EventRecorder recorder;
    SnapshotDiffJob job{.oldPath = older, .newPath = newer, .reportDir = "D:\\Reports\\"};
    job.sink = &recorder;
    job.byIndex = byIndex;
    SnapshotDiffOutcome outcome = DiffSnapshots(scene.platform, host, job);
    return {testing::ReadBytes(*scene.platform.HostPath(outcome.reportPath)), recorder.events};
  }

  // The last check keeps two empty results from passing as equal.
  static void ExpectSame(const Outcome& sideBySide, const Outcome& byIndex) {
    EXPECT_EQ(sideBySide.report, byIndex.report);
    EXPECT_EQ(sideBySide.events, byIndex.events);
    EXPECT_FALSE(byIndex.events.empty()) << "each case changes something";
  }

  Scene scene;
};

TEST_P(SideBySideTest, FindChangesGivesTheReportOfTheIndex) {
  Tree().before(scene);
  std::string snapshot = Take();
  if (Reordered()) Rewrite(snapshot);
  Tree().after(scene);
  // C++ leaves open which argument is evaluated first, so neither run may depend on the other
  // having gone before it.
  ExpectSame(Find(snapshot, false), Find(snapshot, true));
}

TEST_P(SideBySideTest, DiffGivesTheReportOfTheIndex) {
  Tree().before(scene);
  std::string older = Take();
  Tree().after(scene);
  scene.platform.now.second += 2;  // a second snapshot's name
  std::string newer = Take();
  // Kept before the rewrite so that the older snapshot's text can be put back below; then only the
  // newer one is out of order.
  std::string olderText = testing::ReadBytes(*scene.platform.HostPath(older));
  if (Reordered()) Rewrite(older);
  {
    SCOPED_TRACE("the older one reordered");
    ExpectSame(Diff(older, newer, false), Diff(older, newer, true));
  }
  if (Reordered()) {
    SCOPED_TRACE("the newer one reordered");
    scene.work.WriteFile("Snapshots/" + NameOf(older), olderText);
    Rewrite(newer);
    ExpectSame(Diff(older, newer, false), Diff(older, newer, true));
  }
}

// The entries of the newer snapshot that the older one lacks are taken in as the older one is
// read, and all at its end: a long run of them is polled, so Escape there ends the comparison.
TEST(SideBySideDiffTest, EscapeInALongRunOfNewEntriesCancelsIt) {
  Scene scene;
  scene.platform.AddDrive('C', scene.drive.Path());
  scene.platform.AddDrive('D', scene.work.Path());
  scene.Put("a.txt");
  RecordingHost host;
  std::string older = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\").path;
  for (int i = 0; i < 300; ++i) scene.Put("new " + std::to_string(i));
  scene.platform.now.second += 2;
  std::string newer = TakeSnapshot(scene.platform, host, "C:\\", "D:\\Snapshots\\").path;
  // A fresh host drops the statuses of the two snapshots. This has to come before the probe is
  // set, since the assignment would wipe it.
  host = RecordingHost();
  int probesWhileComparing = 0;
  host.escapeProbe = [&] {
    // Only probes made while the latest status is that of the second scan count. The sixth answers
    // yes, so a comparison that polled five times or fewer would run to its end and fail the
    // checks below.
    if (!host.statuses.empty() && host.statuses.back().starts_with("Scan 2: ")) ++probesWhileComparing;
    return probesWhileComparing > 5;
  };
  SnapshotDiffOutcome outcome =
      DiffSnapshots(scene.platform, host, {.oldPath = older, .newPath = newer, .reportDir = "D:\\Reports\\"});
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_GT(probesWhileComparing, 5);
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Reports"), Lines{}) << "a report was left";
}

// The two labels are joined because gtest needs a unique name for each case, and neither label
// alone is unique.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<TreeCase, OrderCase>>& info) {
  return testing::CaseName(std::string(std::get<0>(info.param).label) + " " + std::get<1>(info.param).label);
}

// Nine trees with three orders each give 27 runs of each test.
INSTANTIATE_TEST_SUITE_P(Trees, SideBySideTest, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kOrders)),
                         CaseName);

}  // namespace
}  // namespace driftmark
