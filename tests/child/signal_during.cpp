// Runs a command, sends it a signal once it holds a file open in a folder (its scan is then
// under way), and writes how it ended as its wait status tells it: "signal N" when a signal
// ended it, "exit N" when it exited. A shell cannot tell the two apart: it shows 128 + N for
// both.
//
//   signal_during <signal number> <folder> <verdict file> <command> [arguments...]
//
// Exit status 0 once the verdict is written, 3 when the command ended before the signal, 2 on
// any other trouble.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool HoldsFileIn(pid_t pid, const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(folder + "/")) return true;
  }
  return false;
}

bool Ended(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: signal_during <signal number> <folder> <verdict file> <command> [arguments...]\n", stderr);
    return 2;
  }
  int signal = std::atoi(argv[1]);
  std::string folder = std::filesystem::weakly_canonical(argv[2]).string();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    std::perror(argv[4]);
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HoldsFileIn(pid, folder) && !(ended = Ended(pid, status)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ended || Ended(pid, status)) return 3;
  kill(pid, signal);
  if (waitpid(pid, &status, 0) != pid) return 2;
  std::ofstream verdict(argv[3]);
  if (WIFSIGNALED(status))
    verdict << "signal " << WTERMSIG(status) << '\n';
  else
    verdict << "exit " << WEXITSTATUS(status) << '\n';
  return verdict.flush() ? 0 : 2;
}
