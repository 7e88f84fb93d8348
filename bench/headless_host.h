#pragma once

#include <cstdint>
#include <string>

#include "scan/scan_host.h"

namespace driftmark::bench {

// A scan host without a window that keeps only the last status, so that a walk of a million
// entries pays nothing for its host but the calls.
class HeadlessHost : public ScanHost {
 public:
  void ShowStatus(const std::string& text) override { lastStatus = text; }
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void ShowProgressCaption(int) override {}
  void ResetCaption() override {}
  void ResetApplicationTitle() override {}
  void PumpEvents() override { ++pumps; }
  bool StopRequested() override { return stopRequested; }
  void SetStopRequested(bool requested) override { stopRequested = requested; }

  std::string lastStatus;
  std::int64_t pumps = 0;
  bool stopRequested = false;
};

}  // namespace driftmark::bench
