#include "scan/scan_threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace driftmark {
namespace {

// How long the end waits for the threads: they end within a few milliseconds, at their next
// entry or block of bytes, unless a disk holds one. Short enough that the read-ahead's and the
// digests' ends, both held by one disk, stay within half a second.
constexpr auto kThreadsEndWithin = std::chrono::milliseconds(150);

}  // namespace

struct ScanThreads::Running {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;

  void Add(int threads) {
    std::lock_guard lock(mutex);
    count += threads;
    if (count == 0) ended.notify_all();
  }
};

ScanThreads::ScanThreads(ThreadStarter start) : start_(std::move(start)), running_(std::make_shared<Running>()) {}

ThreadStarter StarterOf(Platform& platform) {
  return [&platform](std::function<void()> work) { return platform.StartThread(std::move(work)); };
}

// A thread that the system cannot give leaves the part fewer threads, or none: no error of
// the scan.
int ScanThreads::Start(int count, const std::function<void()>& work) {
  threads_.reserve(threads_.size() + static_cast<std::size_t>(std::max(count, 0)));
  int started = 0;
  for (; started < count; ++started) {
    running_->Add(1);  // before it starts: it may end at once
    try {
      threads_.push_back(start_([running = running_, work] {
        work();
        running->Add(-1);
      }));
    } catch (const std::system_error&) {
      running_->Add(-1);
      break;
    }
  }
  return started;
}

void ScanThreads::AwaitEnd() {
  if (threads_.empty()) return;
  std::unique_lock lock(running_->mutex);
  bool ended = running_->ended.wait_for(lock, kThreadsEndWithin, [this] { return running_->count == 0; });
  lock.unlock();
  for (std::thread& thread : threads_) ended ? thread.join() : thread.detach();
  threads_.clear();
}

}  // namespace driftmark
