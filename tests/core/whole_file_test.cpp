#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/expect_io_error.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

using testing::ExpectIoError;
using testing::ListingOrder;
using testing::ReadBytes;
using testing::TempFolder;

TEST(ReplaceFileWhole, WritesANewFileAndReplacesAnOldOneLeavingNoTemporaryName) {
  TempFolder folder;
  std::string path = folder.Path() + "/table.txt";
  ReplaceFileWhole(path, "first\r\n");
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  ReplaceFileWhole(path, "second, longer\r\n");
  EXPECT_EQ(ReadBytes(path), "second, longer\r\n");
  EXPECT_EQ(ListingOrder(folder.Path()), std::vector<std::string>{"table.txt"});
}

TEST(ReplaceFileWhole, AFailureNamesThePathAndLeavesTheOldFileAndNoTemporaryName) {
  TempFolder folder;
  std::string missing = folder.Path() + "/no such folder/table.txt";
  IoError error = ExpectIoError([&] { ReplaceFileWhole(missing, "x"); });
  EXPECT_EQ(error.Path(), missing);
  EXPECT_EQ(error.Reason(), "No such file or directory");

  // A name taken by a folder cannot be replaced by a file: the folder stays, nothing is left.
  std::string taken = folder.MakeFolder("taken");
  folder.WriteFile("taken/inside", "kept");
  IoError refused = ExpectIoError([&] { ReplaceFileWhole(taken, "x"); });
  EXPECT_EQ(refused.Path(), taken);
  EXPECT_EQ(ReadBytes(taken + "/inside"), "kept");
  EXPECT_EQ(ListingOrder(folder.Path()), std::vector<std::string>{"taken"});
}

// A file reached through a link (a table kept elsewhere) is replaced where it lies, and the
// link stays; a link that leads nowhere is refused with its name, and stays too.
TEST(ReplaceFileWhole, WritesThroughALinkAndKeepsIt) {
  TempFolder folder;
  std::string kept = folder.WriteFile("elsewhere/table.txt", "first\r\n");
  std::string link = folder.Path() + "/table.txt";
  std::filesystem::create_symlink("elsewhere/table.txt", link);
  ReplaceFileWhole(link, "second\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(kept), "second\r\n");
  EXPECT_EQ(ListingOrder(folder.Path() + "/elsewhere"), std::vector<std::string>{"table.txt"});

  std::string dangling = folder.Path() + "/dangling.txt";
  std::filesystem::create_symlink("nowhere/table.txt", dangling);
  IoError error = ExpectIoError([&] { ReplaceFileWhole(dangling, "x"); });
  EXPECT_EQ(error.Path(), dangling);
  EXPECT_EQ(error.Reason(), "a link that leads to no file (No such file or directory): mend or remove the link");
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/nowhere"));
}

}  // namespace
}  // namespace driftmark
