// Every name survives the round trip: a name that holds line ends, control bytes, backslashes,
// invalid UTF-8 or the look of an entry is recorded on one line, compared back unchanged, and
// a change to it is reported as exactly that change.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/name_mapping.h"
#include "support/case_names.h"
#include "support/drive_scene.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::DriveScene;
using testing::Join;
using testing::Lines;
using testing::Section;

struct NameCase {
  // Printed for a failing case in place of the names, whose raw bytes could garble the output.
  const char* label;
  // Names of one kind, put side by side; a change is made to the first.
  std::vector<std::string> names;
};

// Bytes 1 to 31 and then DEL. Zero is left out because it would end the name in a system call.
std::string EveryControlByte() {
  std::string name = "ctl";
  for (char byte = 1; byte < 0x20; ++byte) name += byte;
  return name + '\x7F';
}

// The places where each name lies on drive C:.
enum class Place { kOwnFolder, kAmongOrdinaryNames, kFolderName };
// What happens to the first name between the snapshot and the comparison.
enum class Change { kModified, kDeleted, kNew };

// Chosen to sort before, between and after many of the tested names, so that a name out of place
// would disturb its neighbours in the comparison.
const char* const kOrdinaryNames[] = {"a.txt", "m.txt", "z.txt"};

// The path relative to the scene's drive folder, with the raw name. ProgramPathIn gives the same
// place as the program writes it, so a change to one must be made in the other. For kFolderName
// the name is a folder, and inner.txt is the file in it.
std::string HostPathIn(Place place, const std::string& name) {
  switch (place) {
    case Place::kOwnFolder: return "own/" + name;
    case Place::kAmongOrdinaryNames: return "mixed/" + name;
    case Place::kFolderName: return "folders/" + name + "/inner.txt";
  }
  return {};
}

std::string ProgramPathIn(Place place, const std::string& name) {
  switch (place) {
    case Place::kOwnFolder: return "C:\\own\\" + ProgramName(name);
    case Place::kAmongOrdinaryNames: return "C:\\mixed\\" + ProgramName(name);
    case Place::kFolderName: return "C:\\folders\\" + ProgramName(name) + "\\inner.txt";
  }
  return {};
}

class HostileNamesTest : public ::testing::TestWithParam<NameCase> {
 protected:
  const std::vector<std::string>& Names() const { return GetParam().names; }

  // Puts every name in every place; the first name is left out when it is to be new.
  static void PutTree(DriveScene& scene, const std::vector<std::string>& names, bool leaveOutFirst) {
    for (const char* ordinary : kOrdinaryNames) scene.Put(std::string("mixed/") + ordinary, "o");
    for (std::size_t i = leaveOutFirst ? 1 : 0; i < names.size(); ++i)
      for (Place place : {Place::kOwnFolder, Place::kAmongOrdinaryNames, Place::kFolderName})
        scene.Put(HostPathIn(place, names[i]), "x");
    // A case with a single name that is left out puts nothing in these two folders. They must
    // exist before the snapshot all the same, or the report would show them as new beside the
    // name. The folder mixed needs no such care, since the ordinary names create it.
    scene.drive.MakeFolder("own");
    scene.drive.MakeFolder("folders");
  }

  // The lines that the comparison must report for one change of the first name in one place.
  Lines ExpectedAfter(DriveScene& scene, const std::string& snapshot, Change change, Place place,
                      const DirectoryRecord& stored) {
    std::string path = ProgramPathIn(place, Names()[0]);
    std::string folder = "C:\\folders\\" + ProgramName(Names()[0]) + "\\";
    bool withFolder = place == Place::kFolderName;
    switch (change) {
      // Only the file is expected, even for kFolderName: changing inner.txt must not report the
      // folder around it.
      case Change::kModified:
        return Join({scene.Header(snapshot), Section("New Files"),
                     Section("Modified Files", scene.ModifiedEntry(path, stored)),
                     Section("Deleted Files/Directories")});
      // Under kFolderName the whole folder is removed, so its own entry comes first and then that
      // of inner.txt. In the other places an empty Lines adds nothing.
      case Change::kDeleted:
        return Join({scene.Header(snapshot), Section("New Files"), Section("Modified Files"),
                     Section("Deleted Files/Directories",
                             Join({withFolder ? DriveScene::FolderEntry(folder) : Lines{},
                                   scene.DeletedEntry(path, stored)}))});
      case Change::kNew:
        return Join({scene.Header(snapshot),
                     Section("New Files",
                             Join({withFolder ? DriveScene::FolderEntry(folder) : Lines{}, scene.NewEntry(path)})),
                     Section("Modified Files"), Section("Deleted Files/Directories")});
    }
    return {};
  }
};

TEST_P(HostileNamesTest, EachNameIsRecordedOnOneLineAndNoNameForgesAnEntry) {
  DriveScene scene;
  PutTree(scene, Names(), false);
  Lines snapshot = scene.LinesOf(scene.TakeSnapshotOfC());

  Lines expectedEntries = {"Directory: C:\\", "Directory: C:\\own\\", "Directory: C:\\mixed\\",
                           "Directory: C:\\folders\\"};
  for (const char* ordinary : kOrdinaryNames) expectedEntries.push_back(std::string("File: C:\\mixed\\") + ordinary);
  for (const std::string& name : Names()) {
    for (Place place : {Place::kOwnFolder, Place::kAmongOrdinaryNames, Place::kFolderName})
      expectedEntries.push_back("File: " + ProgramPathIn(place, name));
    expectedEntries.push_back("Directory: C:\\folders\\" + ProgramName(name) + "\\");
  }
  Lines entries;
  // Goes through the lines after the first two, taking each file line together with the details
  // that must follow it.
  for (std::size_t i = 2; i < snapshot.size(); ++i) {
    const std::string& line = snapshot[i];
    // The length 4 is the number of characters searched for. One of them left raw in a line would
    // mean that a name was written unmapped.
    EXPECT_EQ(line.find_first_of(std::string("\r\n\t\x7F", 4)), std::string::npos) << i;
    if (line.rfind("File: ", 0) == 0) {
      ASSERT_LT(i + 1, snapshot.size()) << line;
      // Each file here holds one byte, hence FS: 1. The text up to CD: must match, so a name that
      // merely looks like the start of a details line does not pass for one.
      EXPECT_EQ(snapshot[i + 1].rfind("FS: 1 [-----A---] CD: ", 0), 0u) << line;
      entries.push_back(line);
      // Skips the details just checked. A details line anywhere else therefore reaches the last
      // branch, where only an empty line passes, and fails there.
      ++i;
    } else if (line.rfind("Directory: ", 0) == 0) {
      entries.push_back(line);
    } else {
      EXPECT_EQ(line, "") << "line " << i;
    }
  }
  // Both lists are sorted because the order of the walk is not tested here. Comparing them whole
  // still catches an entry that is missing, extra or doubled.
  std::sort(entries.begin(), entries.end());
  std::sort(expectedEntries.begin(), expectedEntries.end());
  EXPECT_EQ(entries, expectedEntries);
}

TEST_P(HostileNamesTest, AnUnchangedTreeShowsNoChanges) {
  DriveScene scene;
  PutTree(scene, Names(), false);
  std::string snapshot = scene.TakeSnapshotOfC();
  EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), scene.NoChanges(snapshot));
}

TEST_P(HostileNamesTest, ExactlyTheChangeMadeIsReported) {
  for (Change change : {Change::kModified, Change::kDeleted, Change::kNew})
    for (Place place : {Place::kOwnFolder, Place::kAmongOrdinaryNames, Place::kFolderName}) {
      SCOPED_TRACE("change " + std::to_string(static_cast<int>(change)) + ", place " +
                   std::to_string(static_cast<int>(place)));
      // A fresh drive for each of the nine pairs of change and place, so that one change cannot
      // show up in the report of another.
      DriveScene scene;
      PutTree(scene, Names(), change == Change::kNew);
      std::string path = ProgramPathIn(place, Names()[0]);
      // Taken before the change, since the report's lines for a modified or deleted file need its
      // old record. For kNew the file does not exist yet; the default record then fills the gap
      // and is not used.
      DirectoryRecord stored = scene.platform.LookupFile(path).value_or(DirectoryRecord());
      std::string snapshot = scene.TakeSnapshotOfC();
      std::string hostPath = scene.drive.Path() + "/" + HostPathIn(place, Names()[0]);
      // Six bytes replace one, so the size alone tells the files apart, whatever their times are.
      if (change == Change::kModified) scene.Put(HostPathIn(place, Names()[0]), "longer");
      if (change == Change::kNew) scene.Put(HostPathIn(place, Names()[0]), "x");
      // For kFolderName the path ends in inner.txt, so its parent is removed: the folder that
      // bears the name, with all it holds.
      if (change == Change::kDeleted)
        std::filesystem::remove_all(place == Place::kFolderName ? std::filesystem::path(hostPath).parent_path()
                                                                : std::filesystem::path(hostPath));
      EXPECT_EQ(scene.ReportOf(scene.Find(snapshot)), ExpectedAfter(scene, snapshot, change, place, stored));
    }
}

// The first name of a case is the one changed, and the others stay beside it to show that they are
// not mistaken for it. The invalid UTF-8 differs in kind: bytes that never occur, a wrong
// continuation byte, an overlong form, a surrogate and a sequence cut short. The name of 251
// letters plus .txt has 255 bytes, the longest that common Linux file systems take; the 255
// newlines do the same with bytes that all need mapping.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNamesTest,
    ::testing::Values(
        NameCase{"newline", {"line\nbreak"}}, NameCase{"carriage return", {"carriage\rreturn"}},
        NameCase{"CR LF and an entry", {"x\r\nFile: C:\\forged.txt\r\nFS: 1 [-----A---]"}},
        NameCase{"tab", {"tab\there"}}, NameCase{"backslash", {"back\\slash", "\\"}},
        NameCase{"every control byte and DEL", {EveryControlByte()}},
        NameCase{"invalid UTF-8", {"bad\xFF\xFE", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "end\xE2\x82"}},
        NameCase{"leading and trailing blanks", {"  leading", "trailing  ", " ", "  "}},
        NameCase{"the look of entries", {"File: x", "Directory: x", "FS: 1 [-----A---]", "File: ", "Directory: "}},
        NameCase{"255 bytes", {std::string(251, 'n') + ".txt"}},
        NameCase{"255 mapped bytes", {std::string(255, '\n')}},
        NameCase{"differing only in case", {"Case.txt", "CASE.txt", "case.txt"}},
        NameCase{"holding the program form already", {"\xEF\x80\x8A", "\n", "\xEF\x80\x8A\n", "\xEF\x83\xAF"}},
        NameCase{"composed and decomposed", {"caf\xC3\xA9", "cafe\xCC\x81"}}),
    testing::LabelName());

}  // namespace
}  // namespace driftmark
