/*
 * Launches an outside program on one file and later turns the way it ended into a message. Start
 * either spawns the child or returns an object that already holds the reason it could not. A
 * started object keeps the child's pid and a descriptor that signals its end; Failure and the
 * destructor both go through Collect, which reaps the child without waiting for it.
 */
#include "platform/linux_opener.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace driftmark {
namespace {

bool IsFolder(const std::string& hostPath) {
  struct stat status {};
  return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// xdg-open's own exit statuses say what went wrong in words a user can act on; the number
// follows for whoever looks further.
std::optional<std::string> FailureOf(const std::string& program, int status) {
  // Tested first, since WEXITSTATUS means something only for a child that exited by itself.
  if (WIFSIGNALED(status))
    return program + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
           ")";
  int code = WEXITSTATUS(status);
  // With xdg-open and code 3 the whole message reads "no application is set up to open it
  // (xdg-open ended with status 3)".
  std::string ended = " (" + program + " ended with status " + std::to_string(code) + ")";
  switch (code) {
    case 0:
      return std::nullopt;
    case 1:
      return "the opener did not take its command line" + ended;
    case 2:
      return "the file is not there" + ended;
    case 3:
      return "no application is set up to open it" + ended;
    case 4:
      return "the application that opens it failed" + ended;
    default:
      return "the opener failed" + ended;
  }
}

}  // namespace

std::unique_ptr<Opener> LinuxOpener::Start(const std::string& program, const std::optional<std::string>& workingFolder,
                                           const std::string& hostPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A folder that is gone would fail the start as if the program were missing.
  if (workingFolder && IsFolder(*workingFolder)) posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());
  // The argument vector takes pointers to non-const char, hence these copies; they must outlive
  // the spawn call.
  std::string name = program;
  std::string argument = hostPath;
  char* arguments[] = {name.data(), argument.data(), nullptr};
  pid_t child = -1;
  int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error == ENOENT) return std::make_unique<LinuxOpener>(program + " is not installed");
  if (error != 0) return std::make_unique<LinuxOpener>(program + " cannot be started: " + std::strerror(error));
  // Through syscall: glibc 2.36's header declares pidfd_open without C linkage.
  int endDescriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  // The child is not yet reaped here, so its pid still names it even if it has already ended. A
  // failed pidfd_open leaves -1, which the destructor does not close.
  return std::make_unique<LinuxOpener>(child, program, endDescriptor);
}

LinuxOpener::LinuxOpener(pid_t child, std::string program, int endDescriptor)
    : program_(std::move(program)), child_(child), endDescriptor_(endDescriptor) {}

LinuxOpener::~LinuxOpener() {
  Collect();
  if (endDescriptor_ >= 0) close(endDescriptor_);
}

bool LinuxOpener::Collect() {
  if (child_ < 0) return true;
  int status = 0;
  // WNOHANG gives 0 while the child runs, so failure_ stays empty then, just as after a success.
  if (waitpid(child_, &status, WNOHANG) != child_) return false;
  // A reaped pid can be given to another process, so it must not be waited for again.
  child_ = -1;
  failure_ = FailureOf(program_, status);
  return true;
}

std::optional<std::string> LinuxOpener::Failure() {
  Collect();
  return failure_;
}

}  // namespace driftmark
