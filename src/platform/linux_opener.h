#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/opener.h"

namespace driftmark {

// An opener program started as a child of ours, with an argument vector and no shell, and
// watched through a pidfd, which becomes readable when it ends.
class LinuxOpener : public Opener {
 public:
  // Starts program (looked up in PATH) in workingFolder when that is a folder, with hostPath
  // as its one argument.
  static std::unique_ptr<Opener> Start(const std::string& program, const std::optional<std::string>& workingFolder,
                                       const std::string& hostPath);
  // One that never started, for that reason.
  explicit LinuxOpener(std::string failure) : failure_(std::move(failure)) {}
  LinuxOpener(pid_t child, std::string program, int endDescriptor);
  ~LinuxOpener() override;
  LinuxOpener(const LinuxOpener&) = delete;
  LinuxOpener& operator=(const LinuxOpener&) = delete;

  int EndDescriptor() const override { return endDescriptor_; }
  std::optional<std::string> Failure() override;

 private:
  // Collects the child once it has ended, so that it leaves no zombie; true once collected.
  bool Collect();

  std::string program_;
  pid_t child_ = -1;  // -1 once collected, or when none was started
  int endDescriptor_ = -1;
  std::optional<std::string> failure_;
};

}  // namespace driftmark
