#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace driftmark {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler: only lock-free atomics and write() are safe there.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> received{0};
std::atomic<int> pipeReadEnd{-1};
std::atomic<int> pipeWriteEnd{-1};

void NoteStopSignal(int number) {
  int savedErrno = errno;
  int none = 0;
  received.compare_exchange_strong(none, number);
  // A full pipe is readable already: the byte may be dropped.
  char byte = 1;
  ssize_t ignored = write(pipeWriteEnd.load(), &byte, 1);
  static_cast<void>(ignored);
  errno = savedErrno;
}

bool StartedIgnored(int number) {
  struct sigaction current {};
  return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

Result<void> Install() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return SystemError{errno};
  pipeReadEnd = ends[0];
  pipeWriteEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  // Restarted, so that no read or write of a scan fails with EINTR; the others held off while
  // one is noted.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : kStopSignals) sigaddset(&action.sa_mask, number);
  for (int number : kStopSignals)
    if (!StartedIgnored(number) && sigaction(number, &action, nullptr) != 0) return SystemError{errno};
  return {};
}

}  // namespace

Result<void> CatchStopSignals() {
  static const Result<void> installed = Install();
  return installed;
}

int ReceivedStopSignal() { return received.load(); }

int StopSignalDescriptor() { return pipeReadEnd.load(); }

void EndByReceivedStopSignal() {
  int number = received.load();
  if (number == 0) return;
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);  // not reached: the default action of every stop signal ends the process
}

}  // namespace driftmark
