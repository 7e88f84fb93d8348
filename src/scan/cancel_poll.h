#pragma once

#include <chrono>

#include "scan/scan_host.h"

namespace driftmark {

// The check a scan makes after every entry: pumps the window's events when 10 ms have passed
// since the last pump, and tells whether Escape is held or a stop was requested, by the host
// or by a stop signal (platform/stop_signals.h).
class CancelPoll {
 public:
  explicit CancelPoll(ScanHost& host);

  bool Cancelled();

 private:
  ScanHost& host_;
  std::chrono::steady_clock::time_point lastPump_;
};

}  // namespace driftmark
