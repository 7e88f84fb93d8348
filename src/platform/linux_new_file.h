#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/text_file.h"

namespace driftmark {

// Where a new file waits until it is whole.
enum class UnfinishedPlace {
  // Nowhere: a file without a name (O_TMPFILE), which a kill leaves nothing of. Where the file
  // system refuses such files, a hidden name.
  kUnnamed,
  // A hidden name that no list of the program shows, as on a file system without unnamed
  // files. A killed program leaves it behind, for RemoveUnfinishedFiles at the next start.
  kHiddenName,
};

// A new file of a host folder, written through a descriptor. Closed, it is flushed (fsync)
// and named: an unnamed file is linked into its folder (linkat through /proc/self/fd), a
// hidden one renamed; both fail on a name that is taken, so that the next one is tried. One
// that replaces is renamed over the other file (an unnamed one first linked to a hidden name).
class LinuxNewFile : public NewFile {
 public:
  // A file to be named file's name (in the program's form) in the host folder whose program
  // path is file's folder, with its trailing backslash. Throws IoError naming folder + name.
  static std::unique_ptr<NewFile> Create(const std::string& hostFolder, const NewFilePlace& file,
                                         UnfinishedPlace place);
  ~LinuxNewFile() override;

  void Write(std::string_view bytes) override;
  void Close() override;
  bool CloseIfFree() override;
  const std::string& Path() const override { return path_; }
  void NameAs(const std::string& name) override {
    name_ = name;
    path_ = programFolder_ + name_;
  }

 private:
  LinuxNewFile(int descriptor, std::string hiddenName, int folder, std::string programFolder, NameTaken taken,
               std::string name);

  // Gives the file the name asked for or, where it is taken, the first free numbered one.
  void NameFirstFree();
  // Once the file has its name: the name made lasting, and the file let go.
  void Named();
  // Gives the file a host name of its folder; EEXIST when the name is taken.
  Result<void> Link(const std::string& hostName);
  // Gives the file its name in the place of a file of that name, in one step.
  Result<void> Replace(const std::string& hostName);

  int folder_;
  int descriptor_;
  std::string hiddenName_;  // empty for an unnamed file, and once the file has its name
  std::string programFolder_;
  std::string name_;  // the name asked for
  NameTaken taken_;
  std::string path_;
};

// Removes from a host folder the hidden files that killed programs left unfinished. A file
// that a running program is writing is held by it (a lock on the file) and stays.
void RemoveUnfinishedFiles(const std::string& hostFolder);

}  // namespace driftmark
