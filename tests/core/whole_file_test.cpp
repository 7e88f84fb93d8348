#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace driftmark
