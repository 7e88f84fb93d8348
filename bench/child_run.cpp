/*
 * Forks a program, gathers what it prints through a pipe, and waits with wait4, which hands over
 * the exit status together with the child's resource usage. The pipe is read to its end before the
 * wait: a child that prints more than a pipe holds would otherwise block while the parent waits
 * for it. A status other than exit 0 becomes an exception, so output is split into pairs for
 * successful runs only.
 */
#include "child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "tree_writer.h"

namespace driftmark::bench {
namespace {

double Seconds(const struct timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// Splits at the first blank only: "path /tmp/a b" gives the key "path" and the value "/tmp/a b".
// Lines without a blank are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t blank = line.find(' ');
    if (blank != std::string::npos) values[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return values;
}

// In the child: standard output to the file or the pipe, then the program.
[[noreturn]] void StartProgram(const std::vector<std::string>& arguments, const std::string& outputPath, int pipeEnd) {
  int output = outputPath.empty() ? pipeEnd : open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& outputPath) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) ThrowSystemError("pipe");
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) ThrowSystemError("fork");
  if (child == 0) StartProgram(arguments, outputPath, pipeEnds[1]);
  // While the parent held a write end, read would never report the end of input. When the output
  // goes to a file, the end comes as soon as execv closes the child's copy.
  close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) ThrowSystemError("wait4");
  ChildRun run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The message carries the raw wait status, not the exit code: on Linux, exit code 127 shows as
  // 32512 (127 * 256).
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed (status " + std::to_string(status) + ")");
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  run.values = KeyValues(output);
  return run;
}

}  // namespace driftmark::bench
