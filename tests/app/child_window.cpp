/*
 * Starts a child program with its standard output on a pipe, so that a test can follow what it
 * prints and end it. ReadMore alone reads that pipe and cuts the bytes into lines_; both waits go
 * through it. pid_ names the child until WaitForExit has reaped it, and the destructor kills and
 * reaps one that is left.
 */
#include "child_window.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace driftmark::testing {

ChildWindow::ChildWindow(const std::string& driveFolder, const std::string& workFolder, const std::string& action,
                         const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {DRIFTMARK_WINDOW_CHILD, driveFolder, workFolder, action};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the child");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With a write end still open here, the read end would give no end of file after the child's
  // exit.
  close(ends[1]);
  output_ = ends[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
}

ChildWindow::~ChildWindow() {
  // WaitForExit leaves -1, which kill would take for every process it may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(output_);
}

bool ChildWindow::ReadMore(std::chrono::milliseconds timeout) {
  struct pollfd watched {output_, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[4096];
  ssize_t got = read(output_, buffer, sizeof buffer);
  if (got <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(got));
  // An unfinished line waits in pending_: "rea", then "dy\n", gives "ready".
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
    lines_.push_back(pending_.substr(0, end));
  return true;
}

bool ChildWindow::WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadMore(left)) return false;
  }
  return true;
}

void ChildWindow::Signal(int number) { kill(pid_, number); }

int ChildWindow::WaitForExit(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) kill(pid_, SIGKILL);
    // A child with much output would block on a full pipe and not end unless someone reads.
    ReadMore(std::chrono::milliseconds(10));
  }
  // Output written just before the end may still be in the pipe.
  while (ReadMore(std::chrono::milliseconds(0))) {
  }
  pid_ = -1;
  return status;
}

}  // namespace driftmark::testing
