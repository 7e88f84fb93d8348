#pragma once

#include <cstdint>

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
  std::int64_t lastPumpMs_;
};

}  // namespace driftmark
