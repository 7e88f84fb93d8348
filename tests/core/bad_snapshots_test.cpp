// Bad snapshot files are read safely: Find Changes either works with what is there, or stops
// with an error that names the file and says what is wrong with it. Never a crash or a hang,
// and never a report made up from a file that was cut short.
#include <functional>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "support/case_names.h"
#include "support/drive_scene.h"
#include "support/expect_io_error.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::ExpectIoError;
using testing::Join;
using testing::Lines;
using testing::Section;

// Detail lines of a report entry start with these 20 spaces and its path line with none, so the
// expected entries below must build both alike.
const std::string kIndent(20, ' ');
const char kCrafted[] = "D:\\Snapshots\\crafted.txt";
// An empty file gets this reason too: a third line that is not there counts the same as one that
// reads otherwise.
const char kNotOfC[] = "not a snapshot of C:\\: its third line does not read \"Directory: C:\\\"";
// This check comes before the one of the third line: a file that is a single line of 10 MB has no
// third line, yet it is expected to give this reason and not kNotOfC.
const char kFirstLineTooLong[] = "its first line is longer than 4096 bytes: no snapshot's count of used bytes is";
// Any line end will do, even half of one: a snapshot that loses only its final LF still ends in CR
// and is compared as usual.
const char kCutShort[] = "its last line has no line end: the snapshot was cut short";
// 10,485,760 bytes, chosen between two limits: far over the 4096 bytes allowed to the first line,
// yet under the 16 MiB (16,777,216 bytes) allowed to a later one. The same length is therefore an
// error at the top and passes among the entries.
constexpr std::size_t kTenMegabytes = 10 << 20;

// The real snapshot of drive C: (kept.txt, folder\inner.txt) line by line:
// 0 used bytes, 1 empty, 2 "Directory: C:\", 3 "File: C:\kept.txt", 4 its details,
// 5 empty, 6 "Directory: C:\folder\", 7 "File: C:\folder\inner.txt", 8 its details.
using Edit = std::function<void(Lines& lines)>;

// Each line, the last included, must end in CR LF, as in the real snapshot; the search has no
// branch for a missing one. "a\r\n\r\n" gives "a" and "": start goes 0, 3, 5, and 5 is the size,
// so no extra empty line follows the last end.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  Lines lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The end goes after the last line too, so splitting the real snapshot and joining it with CR LF
// gives back the same bytes, and a case differs from it only by its edit.
std::string JoinWith(const Lines& lines, const std::string& end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// The reason decides which half of the test runs. With a reason, sections is never called and may
// be nullptr; with an empty one it must be set.
struct BadSnapshotCase {
  const char* label;
  // The bytes compared, made from those of the real snapshot.
  std::function<std::string(const std::string& real)> bytes;
  // The reason of the error expected; empty when the pass works.
  std::string reason;
  // The sections of the report that the pass writes.
  std::function<Lines(DriveScene& scene)> sections;
};

// Edits the real snapshot's lines and writes them back with CR LF.
std::function<std::string(const std::string&)> Edited(Edit edit) {
  // The edit is captured by copy because the returned function is kept in the table of cases and
  // called only when a fixture is built, long after the parameter is gone.
  return [edit](const std::string& real) {
    Lines lines = SplitCrLf(real);
    edit(lines);
    // The last line gets its end back here, so an edit cannot make a file that was cut short;
    // those cases cut the joined bytes themselves.
    return JoinWith(lines, "\r\n");
  };
}

// Expected where the damage leaves the entries of the real files readable, as the drive has not
// changed since the snapshot. The scene goes unused, but the signature must fit the sections
// field.
Lines NothingFound(DriveScene&) {
  return Join({Section("New Files"), Section("Modified Files"), Section("Deleted Files/Directories")});
}

// The sections when only the entry given is modified, or deleted.
std::function<Lines(DriveScene&)> OnlyModified(std::function<Lines(DriveScene&)> entry) {
  // The entry is worked out when the test runs, not when the table is built: it may need times of
  // files that exist only in that test's scene.
  return [entry](DriveScene& scene) {
    return Join({Section("New Files"), Section("Modified Files", entry(scene)), Section("Deleted Files/Directories")});
  };
}
std::function<Lines(DriveScene&)> OnlyDeleted(std::function<Lines(DriveScene&)> entry) {
  return [entry](DriveScene& scene) {
    return Join({Section("New Files"), Section("Modified Files"), Section("Deleted Files/Directories", entry(scene))});
  };
}

// kept.txt as now, against a stored details line that says nothing: every old value empty.
Lines KeptAgainstNothing(DriveScene& scene) {
  // The creation time expected is read from the file itself, while the modified time below is a
  // fixed text. The fixture puts kept.txt on the drive first, so the look-up has a record to give.
  DirectoryRecord now = *scene.platform.LookupFile("C:\\kept.txt");
  return {"C:\\kept.txt", kIndent + "Old File Size: New File Size: 1 [-----A---]",
          kIndent + "Old Creation Date: Old Creation Time: ",
          kIndent + DriveScene::TimeText(now.creationTime, "New Creation Date: ", " New Creation Time: "),
          kIndent + "Old Modified Date: Old Modified Time: ",
          kIndent + "New Modified Date: 19-6-2003 New Modified Time: 14:30:5:0", ""};
}

// gone.txt is never put on the drive, so its line in the snapshot makes it a deleted file. Without
// a details line to read, each label stands with nothing after it.
Lines GoneWithoutDetails(DriveScene&) {
  return {"C:\\gone.txt", kIndent + "File Size: ", kIndent + "Creation Date: Creation Time: ",
          kIndent + "Modified Date: Modified Time: ", ""};
}

// Changes the first match only. The text must be there: if it is not, find gives npos and replace
// throws std::out_of_range, so a case cannot quietly run on an unedited snapshot.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
}

class BadSnapshotTest : public ::testing::TestWithParam<BadSnapshotCase> {
 protected:
  // The order matters: the files must exist before the snapshot is taken, and its bytes must be
  // read before the crafted copy is made from them. Nothing on the drive changes afterwards, so
  // whatever a report shows comes from the edit alone.
  BadSnapshotTest() {
    scene.Put("kept.txt", "k");
    scene.Put("folder/inner.txt", "i");
    real = testing::ReadBytes(*scene.platform.HostPath(scene.TakeSnapshotOfC()));
    scene.work.WriteFile("Snapshots/crafted.txt", GetParam().bytes(real));
  }

  DriveScene scene;
  std::string real;
};

TEST_P(BadSnapshotTest, WorksWithWhatIsThereOrSaysWhatIsWrong) {
  const BadSnapshotCase& bad = GetParam();
  if (bad.reason.empty()) {
    FindChangesOutcome outcome = scene.Find(kCrafted);
    // The whole report is compared, header and all three sections, so an extra entry fails the
    // case as surely as a missing one.
    EXPECT_EQ(scene.ReportOf(outcome), Join({scene.Header(kCrafted), bad.sections(scene)}));
    return;
  }
  IoError error = ExpectIoError([&] { scene.Find(kCrafted); });
  EXPECT_EQ(error.Path(), kCrafted);
  EXPECT_EQ(error.Reason(), bad.reason);
  // The error alone is not enough: a pass that stops must leave the Reports folder empty, with no
  // half-written report in it.
  EXPECT_EQ(testing::ListingOrder(scene.work.Path() + "/Reports"), Lines{}) << "a report was left";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSnapshotTest,
    ::testing::Values(
        BadSnapshotCase{"empty", [](const std::string&) { return std::string(); }, kNotOfC, nullptr},
        BadSnapshotCase{"binary",
                        [](const std::string&) {
                          // 1024 bytes, each value four times. Bytes 10 and 13 end lines, so the
                          // first line is bytes 0 to 9, the second 11 and 12, and the third starts
                          // at 14: the first is short enough, and the third is what fails.
                          std::string bytes;
                          for (int round = 0; round < 4; ++round)
                            for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
                          return bytes;
                        },
                        kNotOfC, nullptr},
        BadSnapshotCase{"one line of 10 MB", [](const std::string&) { return std::string(kTenMegabytes, 'x'); },
                        kFirstLineTooLong, nullptr},
        BadSnapshotCase{"of another drive", Edited([](Lines& lines) { lines[2] = "Directory: D:\\"; }), kNotOfC,
                        nullptr},
        BadSnapshotCase{"a file of another drive",
                        Edited([](Lines& lines) { lines.insert(lines.begin() + 5, {"File: D:\\kept.txt", lines[4]}); }),
                        "line 6 names \"D:\\kept.txt\", which is not on C:\\: a snapshot of a drive lists only its paths",
                        nullptr},
        BadSnapshotCase{"a folder of another drive", Edited([](Lines& lines) { lines[6] = "Directory: D:\\"; }),
                        "line 7 names \"D:\\\", which is not on C:\\: a snapshot of a drive lists only its paths",
                        nullptr},
        BadSnapshotCase{"a path of no drive after a file line without details",
                        Edited([](Lines& lines) { lines.insert(lines.begin() + 3, {"File: C:\\gone.txt", "File: kept.txt"}); }),
                        "line 5 names \"kept.txt\", which is not on C:\\: a snapshot of a drive lists only its paths",
                        nullptr},
        BadSnapshotCase{"first line of 10 MB", Edited([](Lines& lines) { lines[0] = std::string(kTenMegabytes, '9'); }),
                        kFirstLineTooLong, nullptr},
        BadSnapshotCase{"first line no number", Edited([](Lines& lines) { lines[0] = "used bytes"; }), "",
                        NothingFound},
        BadSnapshotCase{"a line of 10 MB among the entries",
                        Edited([](Lines& lines) { lines.insert(lines.begin() + 5, std::string(kTenMegabytes, 'x')); }),
                        "", NothingFound},
        BadSnapshotCase{"a path of 10 MB",
                        Edited([](Lines& lines) {
                          // The braces copy lines[4] before the insertion moves it, which gives
                          // the long path the details of kept.txt. No such file is on the drive,
                          // yet the report is expected not to list it as deleted.
                          lines.insert(lines.begin() + 5, {"File: C:\\" + std::string(kTenMegabytes, 'n'), lines[4]});
                        }),
                        "", NothingFound},
        BadSnapshotCase{"a line longer than 16 MiB",
                        Edited([](Lines& lines) { lines.insert(lines.begin() + 5, std::string((16 << 20) + 1, 'x')); }),
                        "line 6 is longer than 16 MiB: no snapshot holds such a line", nullptr},
        BadSnapshotCase{"LF only", [](const std::string& real) { return JoinWith(SplitCrLf(real), "\n"); }, "",
                        NothingFound},
        BadSnapshotCase{"CR only", [](const std::string& real) { return JoinWith(SplitCrLf(real), "\r"); }, "",
                        NothingFound},
        BadSnapshotCase{"line ends mixed",
                        [](const std::string& real) {
                          std::string bytes;
                          const char* ends[] = {"\r\n", "\n", "\r"};
                          Lines lines = SplitCrLf(real);
                          // The ends go round by index: CR LF, LF, CR. No CR is followed by an
                          // empty line ended with LF, which would read as one CR LF: the empty
                          // lines are 1, after a CR LF, and 5, itself ended with CR. The file ends
                          // in a lone CR.
                          for (std::size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + ends[i % 3];
                          return bytes;
                        },
                        "", NothingFound},
        BadSnapshotCase{"cut in a details line", [](const std::string& real) { return real.substr(0, real.size() - 12); },
                        kCutShort, nullptr},
        BadSnapshotCase{"cut in a file line",
                        [](const std::string& real) { return real.substr(0, real.find("File: C:\\folder\\") + 12); },
                        kCutShort, nullptr},
        BadSnapshotCase{"cut between its two line end bytes",
                        [](const std::string& real) { return real.substr(0, real.size() - 1); }, "", NothingFound},
        BadSnapshotCase{"a file line without details before a folder line",
                        Edited([](Lines& lines) { lines.insert(lines.begin() + 6, "File: C:\\gone.txt"); }), "",
                        OnlyDeleted(GoneWithoutDetails)},
        BadSnapshotCase{"a file line without details before a file line",
                        Edited([](Lines& lines) { lines.insert(lines.begin() + 3, "File: C:\\gone.txt"); }), "",
                        OnlyDeleted(GoneWithoutDetails)},
        BadSnapshotCase{"an empty details line", Edited([](Lines& lines) { lines[4] = ""; }), "",
                        OnlyModified(KeptAgainstNothing)},
        BadSnapshotCase{"a size that is no number", Edited([](Lines& lines) { Replace(lines[4], "FS: 1 ", "FS: one "); }),
                        "", OnlyModified([](DriveScene&) {
                          // The stored size is shown as the text it is, not turned into 0. The
                          // times still match, so no date lines follow.
                          return Lines{"C:\\kept.txt", kIndent + "Old File Size: one [-----A---] New File Size: 1 [-----A---]",
                                       ""};
                        })},
        BadSnapshotCase{"a size beyond 64 bits",
                        Edited([](Lines& lines) { Replace(lines[4], "FS: 1 ", "FS: 99999999999999999999999 "); }), "",
                        OnlyModified([](DriveScene&) {
                          // The digits come back as stored, neither wrapped nor held at the 64-bit
                          // maximum, 18446744073709551615.
                          return Lines{"C:\\kept.txt",
                                       kIndent + "Old File Size: 99999999999999999999999 [-----A---] New File Size: 1 [-----A---]",
                                       ""};
                        })},
        BadSnapshotCase{"no size", Edited([](Lines& lines) { Replace(lines[4], "FS: 1 ", "FS: "); }), "",
                        OnlyModified([](DriveScene& scene) {
                          // The values are expected by their place among the words of the details
                          // line. With the size gone each later word moves up one, so the
                          // attributes land in the size, "CD:" in the attributes, "CDTime:" in the
                          // creation date, "MD:" in its time and "MDTime:" in the modified date,
                          // and nothing is left for the modified time.
                          DirectoryRecord now = *scene.platform.LookupFile("C:\\kept.txt");
                          return Lines{"C:\\kept.txt", kIndent + "Old File Size: [-----A---] CD: New File Size: 1 [-----A---]",
                                       kIndent + "Old Creation Date: CDTime: Old Creation Time: MD: ",
                                       kIndent + DriveScene::TimeText(now.creationTime, "New Creation Date: ",
                                                                      " New Creation Time: "),
                                       kIndent + "Old Modified Date: MDTime: Old Modified Time: ",
                                       kIndent + "New Modified Date: 19-6-2003 New Modified Time: 14:30:5:0", ""};
                        })},
        BadSnapshotCase{"a NUL byte in a path",
                        Edited([](Lines& lines) {
                          // The length is given because a plain literal would stop at the NUL: 17
                          // bytes up to ".txt", then the NUL and the x make 19.
                          lines.insert(lines.begin() + 5, {std::string("File: C:\\kept.txt\0x", 19), lines[4]});
                        }),
                        "", OnlyDeleted([](DriveScene& scene) {
                          // The name counts whole, NUL and x included (11 + 2 = 13 bytes), so it
                          // is not taken for kept.txt, which is still there, and is reported
                          // deleted. Its details line was copied from kept.txt, hence that file's
                          // record here.
                          return scene.DeletedEntry(std::string("C:\\kept.txt\0x", 13),
                                                    *scene.platform.LookupFile("C:\\kept.txt"));
                        })}),
    testing::LabelName());

}  // namespace
}  // namespace driftmark
