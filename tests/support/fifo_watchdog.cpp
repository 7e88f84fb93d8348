#include "support/fifo_watchdog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <stdexcept>
#include <thread>

namespace driftmark::testing {

void MakeFifo(const std::string& hostPath) {
  if (mkfifo(hostPath.c_str(), 0666) != 0)
    throw std::runtime_error("cannot make the FIFO " + hostPath + ": " + std::strerror(errno));
}

bool FinishesWithoutHanging(const std::vector<std::string>& fifoHostPaths, const std::function<void()>& work,
                            std::chrono::milliseconds timeout) {
  std::exception_ptr failure;
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done.set_value();
  });
  bool inTime = finished.wait_for(timeout) == std::future_status::ready;
  // A reader blocked in open() is let go by a writer; closing that writer again at once lets
  // a read that follows see the end of the file instead of blocking in its turn.
  while (!inTime && finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    for (const std::string& fifo : fifoHostPaths) {
      int descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (descriptor >= 0) close(descriptor);
    }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return inTime;
}

}  // namespace driftmark::testing
