// A snapshot or report appears under its name whole or not at all, and never in the place of
// another entry: while written it is in no listing (or, where the file system has no unnamed
// files, under a hidden name that the program's lists pass over); closed, it takes the name
// asked for or the first free numbered one; never closed, it leaves nothing.
#include "platform/linux_new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "support/case_names.h"
#include "support/fifo_watchdog.h"
#include "support/scratch_mount.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using testing::ListingOrder;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TestPlatform;

using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Drive C is a temporary folder; the parameter says whether new files wait unnamed or under
// hidden names.
class NewFileTest : public ::testing::TestWithParam<bool> {
 protected:
  NewFileTest() {
    platform.AddDrive('C', drive.Path());
    platform.hiddenNamesOnly = GetParam();
  }

  std::string Host(const std::string& name) const { return drive.Path() + "/" + name; }
  Names Listing() const { return Sorted(ListingOrder(drive.Path())); }

  TempFolder drive;
  TestPlatform platform;
};

TEST_P(NewFileTest, IsInNoListUntilWholeThenUnderItsName) {
  std::unique_ptr<NewFile> file =
      platform.CreateNewFile({.folder = "C:\\", .name = "Snap Of C on 1962003, 143005.txt"});
  file->Write("line\r\n");
  Names whileWritten = Listing();
  if (GetParam()) {
    ASSERT_EQ(whileWritten.size(), 1u);
    EXPECT_TRUE(IsUnfinishedFileName(whileWritten[0])) << whileWritten[0];
  } else {
    EXPECT_EQ(whileWritten, Names{});
  }
  file->Close();
  EXPECT_EQ(file->Path(), "C:\\Snap Of C on 1962003, 143005.txt");
  EXPECT_EQ(Listing(), Names{"Snap Of C on 1962003, 143005.txt"});
  EXPECT_EQ(ReadBytes(Host("Snap Of C on 1962003, 143005.txt")), "line\r\n");
}

TEST_P(NewFileTest, NeverClosedLeavesNothing) {
  drive.WriteFile("other.txt", "kept");
  {
    std::unique_ptr<NewFile> file = platform.CreateNewFile({.folder = "C:\\", .name = "report.txt"});
    file->Write("part of it");
  }
  EXPECT_EQ(Listing(), Names{"other.txt"});
}

// What may stand in the way of a new file's name; it is left as it was.
struct InTheWayCase {
  const char* label;
  std::function<void(const TempFolder& drive, const std::string& name)> make;
};

const InTheWayCase kInTheWay[] = {
    {"a file", [](const TempFolder& drive, const std::string& name) { drive.WriteFile(name, "first"); }},
    {"a folder", [](const TempFolder& drive, const std::string& name) { drive.MakeFolder(name); }},
    {"a link to a file",
     [](const TempFolder& drive, const std::string& name) {
       std::string target = drive.WriteFile("target/kept.txt", "kept");
       ASSERT_EQ(symlink(target.c_str(), (drive.Path() + "/" + name).c_str()), 0);
     }},
    {"a link to nothing",
     [](const TempFolder& drive, const std::string& name) {
       ASSERT_EQ(symlink("gone", (drive.Path() + "/" + name).c_str()), 0);
     }},
    {"a FIFO", [](const TempFolder& drive, const std::string& name) { testing::MakeFifo(drive.Path() + "/" + name); }},
};

class NameTakenTest : public NewFileTest {
 protected:
  // Writes a new file of the name asked for; returns the name it got.
  std::string WriteNew(const std::string& text) {
    std::string given;
    // A FIFO in the way must be neither opened nor waited on.
    std::string fifo = Host("Changes Of C on 1962003, 143005.txt");
    EXPECT_TRUE(testing::FinishesWithoutHanging({fifo}, [&] {
      std::unique_ptr<NewFile> file =
          platform.CreateNewFile({.folder = "C:\\", .name = "Changes Of C on 1962003, 143005.txt"});
      file->Write(text);
      file->Close();
      given = file->Path();
    })) << "hung on what has the name";
    return given;
  }
};

TEST_P(NameTakenTest, GivesTheNextFreeNumberAndLeavesWhatHasTheName) {
  for (const InTheWayCase& inTheWay : kInTheWay) {
    SCOPED_TRACE(inTheWay.label);
    std::string taken = Host("Changes Of C on 1962003, 143005.txt");
    drive.WriteFile("Changes Of C on 1962003, 143005 (2).txt", "second");
    inTheWay.make(drive, "Changes Of C on 1962003, 143005.txt");
    struct stat before {};
    ASSERT_EQ(lstat(taken.c_str(), &before), 0);

    EXPECT_EQ(WriteNew("third"), "C:\\Changes Of C on 1962003, 143005 (3).txt");

    EXPECT_EQ(ReadBytes(Host("Changes Of C on 1962003, 143005 (3).txt")), "third");
    EXPECT_EQ(ReadBytes(Host("Changes Of C on 1962003, 143005 (2).txt")), "second");
    struct stat after {};
    ASSERT_EQ(lstat(taken.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(ReadBytes(taken), "first");
    }
    if (S_ISLNK(before.st_mode) && std::filesystem::exists(Host("target/kept.txt"))) {
      EXPECT_EQ(ReadBytes(Host("target/kept.txt")), "kept");
    }
    for (const std::string& name : Listing()) std::filesystem::remove_all(Host(name));
  }
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndHidden, NewFileTest, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(UnnamedAndHidden, NameTakenTest, ::testing::Bool());

struct NumberedCase {
  const char* label;
  const char* name;
  int number;
  const char* numbered;
};

class NumberedNameTest : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedNameTest, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(NumberedName(GetParam().name, GetParam().number), GetParam().numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NumberedNameTest,
    ::testing::Values(NumberedCase{"a snapshot", "Snap Of C on 1962003, 143005.txt", 2, "Snap Of C on 1962003, 143005 (2).txt"},
                      NumberedCase{"two digits", "Changes Of C on 512003, 090703.txt", 12,
                                   "Changes Of C on 512003, 090703 (12).txt"},
                      NumberedCase{"several dots", "a.b.txt", 3, "a.b (3).txt"},
                      NumberedCase{"no extension", "notes", 2, "notes (2)"},
                      NumberedCase{"a hidden name", ".notes", 2, ".notes (2)"}),
    testing::LabelName());

// A killed program's hidden file is removed at the next start; one that a running program
// writes is held by it and stays, as does anything of such a name that is no plain file, and
// a user's file whose name only starts as the program's hidden names do.
TEST(UnfinishedFiles, OnlyThoseNoProgramHoldsAreRemoved) {
  TempFolder drive;
  TestPlatform platform;
  platform.AddDrive('C', drive.Path());
  platform.hiddenNamesOnly = true;
  drive.WriteFile("Snap Of C on 1962003, 143005.txt", "whole");
  std::string leftover = drive.WriteFile(".driftmark-unfinished-4242-1", "cut sh");
  testing::MakeFifo(drive.Path() + "/.driftmark-unfinished-4242-2");
  const Names usersFiles = {".driftmark-unfinished-notes.txt", ".driftmark-unfinished-",
                            ".driftmark-unfinished-4242",      ".driftmark-unfinished-4242-",
                            ".driftmark-unfinished--1",        ".driftmark-unfinished-4242-1.txt",
                            ".driftmark-unfinished-4242-1-2",  ".driftmark-unfinished-x4242-1"};
  for (const std::string& name : usersFiles) drive.WriteFile(name, "mine");
  std::unique_ptr<NewFile> running = platform.CreateNewFile({.folder = "C:\\", .name = "report.txt"});
  running->Write("being written");
  Names before = Sorted(ListingOrder(drive.Path()));
  ASSERT_EQ(before.size(), 4u + usersFiles.size());

  EXPECT_TRUE(testing::FinishesWithoutHanging({drive.Path() + "/.driftmark-unfinished-4242-2"},
                                              [&] { platform.RemoveUnfinishedFiles("C:\\"); }));

  Names after = Sorted(ListingOrder(drive.Path()));
  Names expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), ".driftmark-unfinished-4242-1"));
  EXPECT_EQ(after, expected);
  running->Close();
  EXPECT_EQ(ReadBytes(drive.Path() + "/report.txt"), "being written");
  for (const std::string& name : usersFiles) EXPECT_EQ(ReadBytes(drive.Path() + "/" + name), "mine") << name;
}

// Another copy's start may clean the folder up at the instant a hidden file is made, before
// its writer holds it: the writer must not lose its file to that clean-up.
// Many files are made in a memory file system, where a flush costs nothing, so that the
// clean-up meets some of them in that instant.
TEST(UnfinishedFiles, ACleanUpAsAFileIsMadeTakesNoRunningFile) {
  TempFolder scratch;
  std::string folder = scratch.MakeFolder("disk");
  testing::ScratchMount disk = testing::ScratchMount::SmallDisk(folder, 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Error();
  std::atomic<bool> done{false};
  std::thread otherCopy([&] {
    while (!done) RemoveUnfinishedFiles(folder);
  });
  int lost = 0;
  for (int i = 0; i < 20000; ++i) {
    try {
      std::unique_ptr<NewFile> file =
          LinuxNewFile::Create(folder, {.folder = "C:\\", .name = "report.txt", .taken = NameTaken::kReplaced},
                               UnfinishedPlace::kHiddenName);
      file->Write("whole");
      file->Close();
    } catch (const IoError&) {
      ++lost;
    }
  }
  done = true;
  otherCopy.join();
  EXPECT_EQ(lost, 0) << "files lost to the clean-up";
}

}  // namespace
}  // namespace driftmark
