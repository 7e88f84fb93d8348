#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "scan/scan_host.h"

namespace driftmark {

// Where a scan is, as its progress line shows it.
struct ProgressReading {
  int percent = 0;
  std::int64_t filesPerSecond = 0;
  std::string_view status;  // the folder being read
};

// The progress line: a bar of 20 places, the percentage, the files scanned per second and
// the status, cut to fit the terminal's width (columns).
std::string ProgressLine(const ProgressReading& reading, int columns);

// The scan host of the command line. While a scan runs it keeps a progress line on standard
// error, when that is a terminal and progress is wanted: redrawn at most ten times a second,
// and erased at the end. A scan is cancelled by a stop signal (SIGINT, SIGTERM, SIGHUP: its
// cancel poll hears them), or when the cancel request, raised from outside the scan, is set;
// the scans' own stop request, which they clear as they start, never clears it.
class CommandHost : public ScanHost {
 public:
  CommandHost(Console& console, bool drawProgress, const std::atomic<bool>& cancelRequested);
  ~CommandHost() override;

  void ShowStatus(const std::string& text) override;
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void ShowProgressCaption(int percent) override;
  void ResetCaption() override {}
  void ResetApplicationTitle() override {}
  void PumpEvents() override { RedrawWhenDue(); }
  bool StopRequested() override { return stopRequested_ || cancelRequested_.load(std::memory_order_relaxed); }
  void SetStopRequested(bool requested) override { stopRequested_ = requested; }
  void EntryScanned() override { ++entries_; }

  // Takes the progress line off the terminal, before a message and at the end.
  void Erase();

 private:
  using Clock = std::chrono::steady_clock;

  void RedrawWhenDue();
  // Files per second over the last second or so.
  std::int64_t Rate(Clock::time_point now);

  Console& console_;
  bool drawProgress_;
  const std::atomic<bool>& cancelRequested_;
  bool stopRequested_ = false;
  std::string status_;
  int percent_ = 0;
  std::int64_t entries_ = 0;
  bool drawn_ = false;
  Clock::time_point lastDrawn_;
  Clock::time_point rateSince_;
  std::int64_t entriesAtRateSince_ = 0;
  std::int64_t rate_ = 0;
};

}  // namespace driftmark
