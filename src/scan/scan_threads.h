#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace driftmark {

// Starts a thread that runs work, or throws std::system_error where the system gives none.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

// The platform's threads.
ThreadStarter StarterOf(Platform& platform);

// Starts and ends the threads of one part of a scan (the read-ahead of folders, the digests of
// files), all by one policy. As many are started as the system gives, which may be fewer than
// asked or none: the part then does their work on the scan's own thread. Their end waits a
// moment at most: a thread that a disk holds in a call that does not return is let go, to end
// by itself once the call returns, so that Escape, Stop and the signals end the scan at once.
// A thread's work therefore holds, shared, everything it touches.
class ScanThreads {
 public:
  explicit ScanThreads(ThreadStarter start);
  ~ScanThreads() { AwaitEnd(); }
  ScanThreads(const ScanThreads&) = delete;
  ScanThreads& operator=(const ScanThreads&) = delete;

  // Starts up to count threads, each running work until it returns; gives how many it started.
  int Start(int count, const std::function<void()>& work);
  // Once the work was told to end: waits for the threads to end, a moment at most, and lets
  // them go where one has not. Returns at once where none is left.
  void AwaitEnd();

 private:
  struct Running;  // shared with the threads, which count themselves out as they end

  const ThreadStarter start_;
  const std::shared_ptr<Running> running_;
  std::vector<std::thread> threads_;
};

}  // namespace driftmark
