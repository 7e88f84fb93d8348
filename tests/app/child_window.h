#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace driftmark::testing {

// The window in a process of its own (tests/child/window_child.cpp), over a drive folder and a
// working folder, doing one action; a test reads what it prints, signals or kills it, and
// waits for its end.
class ChildWindow {
 public:
  // action: idle, snapshot or find; options as the child takes them (pause=N, pause-path=PATH,
  // hidden).
  ChildWindow(const std::string& driveFolder, const std::string& workFolder, const std::string& action,
              const std::vector<std::string>& options = {});
  ~ChildWindow();  // kills a child that is still running
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  // Waits until the child prints this line; false when it ends or the time is up first.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void Signal(int number);
  // Waits for the child's end (at most the timeout, then kills it); its wait status.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Every line the child printed until now.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  // Reads what the child printed within the timeout; false at its end or when the time is up.
  bool ReadMore(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

}  // namespace driftmark::testing
