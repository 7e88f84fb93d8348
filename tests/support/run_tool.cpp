/*
 * Starts a program without a shell, gathers both its output streams through one pipe until they
 * end, and then collects its exit status.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace driftmark::testing {

std::string ToolRun::Said() const {
  std::string text = output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // For "a\nb\n\n" the trailing line feeds are gone by now, and "b" is returned.
  std::size_t lineStart = text.rfind('\n');
  text = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
  return text.empty() ? "exit status " + std::to_string(status) : text;
}

ToolRun RunTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates lose the close-on-exec flag, so the child keeps them while the pipe's own
  // descriptors close.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, read() would never see the end of the output.
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t got; started && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, got);
  close(pipeEnds[0]);
  // Waiting comes after reading: a child that fills the pipe would otherwise block and never exit.
  int status = 0;
  if (started && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace driftmark::testing
