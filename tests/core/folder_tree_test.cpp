// The folders of a report as a tree: each holds its own entries, knows the entry and the note
// of its own, and totals what changed at and below it.
#include "report/folder_tree.h"

#include <gtest/gtest.h>

#include "report/report_reader.h"
#include "support/drive_scene.h"
#include "support/memory_input.h"

namespace driftmark {
namespace {

using testing::FoldersNotCheckedPart;
using testing::Join;
using testing::Lines;
using testing::Section;

const std::string kIndent(20, ' ');

// Gives the three lines of one entry: the path, the indented size with its attributes, and an
// empty line that closes the entry.
Lines NewFile(const std::string& path, int size) {
  return {path, kIndent + "File Size: " + std::to_string(size) + " [-----A---]", ""};
}
// Differs from NewFile by the blank after the closing bracket, which is part of the text handed to
// the reader, so keep it when editing.
Lines DeletedFile(const std::string& path, int size) {
  return {path, kIndent + "File Size: " + std::to_string(size) + " [-----A---] ", ""};
}
// Both sizes stand on one line, and the totals come from their difference: 100 to 40 counts as 60
// bytes removed, 10 to 30 as 20 added.
Lines ModifiedFile(const std::string& path, int oldSize, int newSize) {
  return {path,
          kIndent + "Old File Size: " + std::to_string(oldSize) + " [-----A---] New File Size: " +
              std::to_string(newSize) + " [-----A---]",
          ""};
}

// Ends each line with CR LF, the last one too, and has the text read from memory, so no report
// file is needed on disk.
ReportIndex ReadLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return ReadReport(std::make_unique<testing::MemoryInput>(text), "report.txt");
}

const Lines kHeader = {"---", "Report of Changes on C:\\ as at 1/1/2004 compared against \"s\"", "---"};

// totals as "new files/new folders/modified/deleted files/deleted folders +added -removed".
std::string Summary(const ChangeTotals& totals) {
  return std::to_string(totals.newFiles) + "/" + std::to_string(totals.newFolders) + "/" +
         std::to_string(totals.modifiedFiles) + "/" + std::to_string(totals.deletedFiles) + "/" +
         std::to_string(totals.deletedFolders) + " +" + std::to_string(totals.bytesAdded) + " -" +
         std::to_string(totals.bytesRemoved);
}

class FolderTreeTest : public ::testing::Test {
 protected:
  // Must stay declared before tree, which is built from it: members are initialized in the order
  // of their declaration. Entries are numbered through the sections from 0, so the folder 2024 is
  // entry 0, and the tests below depend on this order.
  ReportIndex index = ReadLines(Join({
      kHeader,
      Section("New Files", Join({{"C:\\photos\\2024\\", ""}, NewFile("C:\\photos\\2024\\a.jpg", 1000),
                                 NewFile("C:\\photos\\2024\\b.jpg", 500), NewFile("C:\\top.txt", 1)})),
      Section("Modified Files", Join({ModifiedFile("C:\\photos\\list.txt", 100, 40),
                                      ModifiedFile("C:\\docs\\deep\\er\\x.txt", 10, 30)})),
      Section("Deleted Files/Directories", Join({{"C:\\old\\", ""}, DeletedFile("C:\\old\\z.bin", 7)})),
      FoldersNotCheckedPart({{"C:\\mnt\\", "another file system is mounted there"}}),
  }));
  FolderTree tree{index};

  // Find answers a missing path with a negative number, which must not be cast to an Id. The
  // failure is recorded and Id 0 stands in, so the test runs on and shows its other mismatches
  // too.
  FolderTree::Id At(const std::string& path) {
    std::int64_t id = tree.Find(path);
    EXPECT_GE(id, 0) << path;
    return static_cast<FolderTree::Id>(id < 0 ? 0 : id);
  }
  // The tree holds only positions in index.entries, so the paths are fetched from the index, in
  // the order the tree gives them.
  std::vector<std::string> EntriesOf(const std::string& path) {
    std::vector<std::string> paths;
    for (std::uint64_t entry : tree.Entries(At(path))) paths.emplace_back(index.PathOf(index.entries[entry]));
    return paths;
  }
};

TEST_F(FolderTreeTest, TotalsRollUpToEveryFolderAbove) {
  // Added is 1000 + 500 + 1 for the new files plus 20 for x.txt growing from 10 to 30; removed is
  // 60 for list.txt shrinking plus 7 for z.bin.
  EXPECT_EQ(Summary(tree.Totals(FolderTree::kRoot)), "3/1/2/1/1 +1521 -67");
  EXPECT_EQ(Summary(tree.Totals(At("C:\\"))), "3/1/2/1/1 +1521 -67");
  EXPECT_EQ(Summary(tree.Totals(At("C:\\photos\\"))), "2/1/1/0/0 +1500 -60");
  // The new folder itself counts in the totals of photos above it, not in its own, hence 0 new
  // folders here. The deleted folder old below follows the same rule.
  EXPECT_EQ(Summary(tree.Totals(At("C:\\photos\\2024\\"))), "2/0/0/0/0 +1500 -0");
  EXPECT_EQ(Summary(tree.Totals(At("C:\\docs\\"))), "0/0/1/0/0 +20 -0");
  EXPECT_EQ(Summary(tree.Totals(At("C:\\old\\"))), "0/0/0/1/0 +0 -7");
}

TEST_F(FolderTreeTest, EachFolderHoldsItsOwnEntriesAndKnowsItsOwnEntryAndNote) {
  EXPECT_EQ(EntriesOf("C:\\"), (std::vector<std::string>{"C:\\top.txt", "C:\\old\\"}));
  EXPECT_EQ(EntriesOf("C:\\photos\\"), (std::vector<std::string>{"C:\\photos\\2024\\", "C:\\photos\\list.txt"}));
  // No entry names this folder; it exists because a path runs through it, and x.txt belongs to er,
  // one level further down.
  EXPECT_EQ(EntriesOf("C:\\docs\\deep\\"), std::vector<std::string>{});
  EXPECT_EQ(tree.Name(At("C:\\")), "C:");
  EXPECT_EQ(tree.Name(At("C:\\photos\\2024\\")), "2024");
  EXPECT_EQ(tree.Parent(At("C:\\photos\\2024\\")), At("C:\\photos\\"));
  // 0 is a valid position, that of the first entry, and -1 means none; the same holds for notes.
  // Test for a negative number, not for zero.
  EXPECT_EQ(tree.OwnEntry(At("C:\\photos\\2024\\")), 0);
  EXPECT_EQ(tree.OwnEntry(At("C:\\photos\\")), -1);
  EXPECT_EQ(tree.Note(At("C:\\mnt\\")), 0);
  EXPECT_EQ(tree.Note(At("C:\\photos\\")), -1);
  EXPECT_EQ(tree.Children(FolderTree::kRoot).size(), 1u);
  EXPECT_EQ(tree.Find("C:\\nowhere\\"), -1);
}

// A file named as not checked (its bytes could not be compared) gives its note to its folder,
// and is no folder of the tree.
TEST(FolderTree, ANoteOfAFileIsItsFolders) {
  ReportIndex index = ReadLines(Join({kHeader, Section("New Files"),
                                      FoldersNotCheckedPart({{"C:\\docs\\a.txt", "its bytes could not be compared"}})}));
  FolderTree tree(index);
  ASSERT_GE(tree.Find("C:\\docs\\"), 0);
  EXPECT_EQ(tree.Note(static_cast<FolderTree::Id>(tree.Find("C:\\docs\\"))), 0);
  EXPECT_EQ(tree.Find("C:\\docs\\a.txt\\"), -1);
}

TEST(FolderTree, APathThousandsOfLevelsDeepIsOneBranch) {
  std::string path = "C:\\";
  for (int level = 0; level < 100000; ++level) path += "d\\";
  ReportIndex index = ReadLines(Join({kHeader, Section("New Files", NewFile(path + "f", 3))}));
  FolderTree tree(index);
  // The 100000 folders named d, the drive's folder and the root above it.
  EXPECT_EQ(tree.Size(), 100002u);
  EXPECT_EQ(tree.Totals(FolderTree::kRoot).bytesAdded, 3u);
  EXPECT_EQ(tree.Totals(static_cast<FolderTree::Id>(tree.Find(path))).newFiles, 1u);
}

}  // namespace
}  // namespace driftmark
