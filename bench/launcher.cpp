/*
 * Keeps a forked helper that runs programs on request, with one pipe for requests and one for
 * answers. Run sends a list of strings (CPU list, output path, arguments), the helper passes them
 * to RunChild, and its figures or its error text come back as another list, from which Run
 * rebuilds a ChildRun or throws. Requests and answers strictly alternate on the two pipes, so one
 * Run must finish before the next begins. Closing the request pipe is what ends the helper.
 */
#include "launcher.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "tree_writer.h"

namespace driftmark::bench {
namespace {

// Messages between the driver and the helper: each string as its length and its bytes.
void WriteAll(int descriptor, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // A pipe may take only part of the data, so the loop goes on from the first byte not yet
    // written.
    ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ThrowSystemError("launcher pipe");
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// False at a clean end of input.
bool ReadAll(int descriptor, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    ssize_t read = ::read(descriptor, bytes + got, size - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) ThrowSystemError("launcher pipe");
    // An end before the first byte means that the other side closed between messages; an end after
    // it means a broken message, which throws.
    if (read == 0) {
      if (got == 0) return false;
      throw std::runtime_error("launcher pipe: message cut short");
    }
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// The length goes first as eight bytes in the machine's own byte order, which both ends share
// because the helper is a fork of the driver.
void SendString(int descriptor, const std::string& text) {
  std::uint64_t size = text.size();
  WriteAll(descriptor, &size, sizeof size);
  WriteAll(descriptor, text.data(), text.size());
}

bool ReceiveString(int descriptor, std::string& text) {
  std::uint64_t size = 0;
  if (!ReadAll(descriptor, &size, sizeof size)) return false;
  text.resize(size);
  return ReadAll(descriptor, text.data(), size);
}

// The number of strings comes first, as a string itself: {"4,5", ""} travels as "2", "4,5", "". An
// empty result stands for the end of input, which works because each request has at least two
// strings and each answer at least one.
std::vector<std::string> ReceiveStrings(int descriptor) {
  std::string countText;
  if (!ReceiveString(descriptor, countText)) return {};
  std::vector<std::string> strings(std::stoul(countText));
  for (std::string& text : strings) ReceiveString(descriptor, text);
  return strings;
}

void SendStrings(int descriptor, const std::vector<std::string>& strings) {
  SendString(descriptor, std::to_string(strings.size()));
  for (const std::string& text : strings) SendString(descriptor, text);
}

// The helper: the CPUs to use (taskset's list, empty for every one), the output path, then
// the arguments; answers with an error text (empty on success), the three figures, and the
// key-value pairs. taskset runs the program in its own process, so the figures are the
// program's.
[[noreturn]] void ServeRequests(int requests, int answers) {
  for (;;) {
    std::vector<std::string> request = ReceiveStrings(requests);
    // _exit skips the exit handlers and stdio buffers that the helper copied from the driver at
    // the fork.
    if (request.empty()) _exit(0);
    std::vector<std::string> answer;
    try {
      std::vector<std::string> command;
      if (!request[0].empty()) command = {"/usr/bin/taskset", "-c", request[0]};
      // The first two strings are the CPU list and the output path, so the program's own path is
      // the third. Without a CPU list the command is the program alone, and it inherits the
      // helper's affinity.
      command.insert(command.end(), request.begin() + 2, request.end());
      ChildRun run = RunChild(command, request[1]);
      answer = {"", std::to_string(run.wallSeconds), std::to_string(run.cpuSeconds), std::to_string(run.peakMiB)};
      for (const auto& [key, value] : run.values) answer.insert(answer.end(), {key, value});
    } catch (const std::exception& error) {
      // A failed run becomes an answer of one string, and the helper stays alive for the next
      // request.
      answer = {error.what()};
    }
    SendStrings(answers, answer);
  }
}

// In rising order; empty when the kernel does not give the affinity.
std::vector<int> AllowedCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  return cpus;
}

}  // namespace

int Launcher::UsableCpus() { return static_cast<int>(AllowedCpus().size()); }

// The first ones: on a machine shared with other work, the caller chooses which by its own
// affinity (taskset -c 4-11 bench/run ...).
std::string Launcher::MeasuringCpus(int count) {
  std::vector<int> cpus = AllowedCpus();
  // With CPUs 4 to 11 allowed, a count of 2 gives "4,5"; a count above 8 leaves all eight.
  if (count != kEveryCpu && static_cast<std::size_t>(count) < cpus.size()) cpus.resize(static_cast<std::size_t>(count));
  std::string list;
  for (int cpu : cpus) {
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
  }
  return list;
}

// The helper starts with a copy of the driver's memory at this point, so a Launcher must be made
// before the driver builds anything large.
Launcher::Launcher() {
  int requests[2], answers[2];
  if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) ThrowSystemError("pipe");
  helper_ = fork();
  if (helper_ < 0) ThrowSystemError("fork");
  if (helper_ == 0) {
    // The helper must give up its copy of the write end, or it would never see the end of input
    // when the driver closes its own.
    close(requests[1]);
    close(answers[0]);
    ServeRequests(requests[0], answers[1]);
  }
  close(requests[0]);
  close(answers[1]);
  toHelper_ = requests[1];
  fromHelper_ = answers[0];
}

Launcher::~Launcher() {
  // This must come before waitpid: the helper leaves its loop only at the end of its input.
  close(toHelper_);
  close(fromHelper_);
  waitpid(helper_, nullptr, 0);
}

ChildRun Launcher::Run(const std::vector<std::string>& arguments, const std::string& outputPath, int cpus) {
  std::vector<std::string> request = {cpus == kEveryCpu ? "" : MeasuringCpus(cpus), outputPath};
  request.insert(request.end(), arguments.begin(), arguments.end());
  SendStrings(toHelper_, request);
  std::vector<std::string> answer = ReceiveStrings(fromHelper_);
  if (answer.empty()) throw std::runtime_error("the launcher ended");
  if (!answer[0].empty()) throw std::runtime_error(answer[0]);
  ChildRun run;
  run.wallSeconds = std::stod(answer.at(1));
  run.cpuSeconds = std::stod(answer.at(2));
  run.peakMiB = std::stod(answer.at(3));
  // Pairs start after the error text and the three figures: key at 4, value at 5, next key at 6.
  for (std::size_t i = 4; i + 1 < answer.size(); i += 2) run.values[answer[i]] = answer[i + 1];
  return run;
}

}  // namespace driftmark::bench
