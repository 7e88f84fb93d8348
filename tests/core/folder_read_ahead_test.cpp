// The read-ahead's bound: each folder read ahead holds a descriptor until the walk takes it,
// so the threads never run further ahead than the folders they were allowed.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux_folder.h"
#include "scan/folder_read_ahead.h"
#include "support/temp_folder.h"

namespace driftmark {
namespace {

TEST(FolderReadAhead, GivesNoMoreFoldersThanAllowedUntilTheWalkTakesOne) {
  testing::TempFolder root;
  std::shared_ptr<Folder> parent = std::move(*LinuxFolder::Open(root.Path()));
  std::vector<FolderToRead> folders;
  for (std::size_t i = 0; i < 6; ++i) {
    std::string name = "f" + std::to_string(i);
    std::filesystem::create_directory(root.Path() + "/" + name);
    folders.push_back({parent, name, SubfolderPlace({}, i)});
  }
  FolderReadAhead readAhead(2, 2, 1000);

  std::vector<std::shared_ptr<FolderRead>> reads = readAhead.Give(folders);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(reads[i]) << folders[i].hostName;
  ASSERT_TRUE(reads[4] && reads[5]) << "the last folders given are the ones the walk enters first";
  EXPECT_FALSE(readAhead.Give({folders[3]})[0]);

  readAhead.Taken(*reads[5], reads[5]->Claim());
  EXPECT_TRUE(readAhead.Give({folders[3]})[0]);
  EXPECT_FALSE(readAhead.Give({folders[2]})[0]);
}

}  // namespace
}  // namespace driftmark
