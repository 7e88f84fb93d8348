#pragma once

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
  Result<void> ReplaceFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<OutputFile> CreateFile(const std::string& path, bool append) override;
  std::unique_ptr<InputFile> OpenFile(const std::string& path) override;
  std::string WorkingFolder() override;
  LocalTime Now() override;
  std::unique_ptr<Opener> OpenWithDefaultApp(const std::string& path, const std::string& workingFolder) override;

  // Reads the machine's drives again (they are read once at construction).
  void RefreshDrives();

 protected:
  // The host folder of the running executable.
  virtual std::string ExecutableFolder();
  // The program that opens a file with the desktop's default application.
  virtual std::string OpenerProgram() { return "xdg-open"; }

 private:
  // Host path of a program path, or IoError naming it.
  std::string HostPathOrThrow(const std::string& path);

  std::vector<Drive> drives_;
};

}  // namespace driftmark
