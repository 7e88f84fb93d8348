#pragma once

#include "platform/linux_new_file.h"
#include "platform/platform.h"

namespace driftmark {

// The platform as this Linux machine provides it.
class LinuxPlatform : public Platform {
 public:
  LinuxPlatform();

  std::vector<Drive> Drives() override;
  std::optional<DiskSpace> DiskFreeSpace(const std::string& driveRoot) override;
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& folderPath) override;
  void CreateDirectory(const std::string& path) override;
  Result<void> DeleteFile(const std::string& path) override;
  Result<void> RenameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<NewFile> CreateNewFile(const std::string& folderPath, const std::string& name) override;
  void RemoveUnfinishedFiles(const std::string& folderPath) override;
  std::unique_ptr<InputFile> OpenFile(const std::string& path) override;
  std::string WorkingFolder() override;
  LocalTime Now() override;
  void OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) override;

  // Reads the machine's drives again (they are read once at construction).
  void RefreshDrives();

 protected:
  // The host folder of the running executable.
  virtual std::string ExecutableFolder();
  // Where new files wait until they are whole.
  virtual UnfinishedPlace PlaceOfUnfinishedFiles() const { return UnfinishedPlace::kUnnamed; }

 private:
  // Host path of a program path, or IoError naming it.
  std::string HostPathOrThrow(const std::string& path);

  std::vector<Drive> drives_;
};

}  // namespace driftmark
