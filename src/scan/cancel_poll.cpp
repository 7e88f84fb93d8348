#include "scan/cancel_poll.h"

#include "platform/coarse_clock.h"
#include "platform/stop_signals.h"

namespace driftmark {

namespace {
constexpr std::int64_t kPumpIntervalMs = 10;
}

// The first poll pumps: a scan shows its first status at once.
CancelPoll::CancelPoll(ScanHost& host) : host_(host), lastPumpMs_(CoarseMilliseconds() - kPumpIntervalMs) {}

// The coarse clock costs a few instructions where a precise one costs a hundred or more on
// a virtual machine: read after every entry, that was a measurable part of a walk.
bool CancelPoll::Cancelled() {
  std::int64_t now = CoarseMilliseconds();
  if (now - lastPumpMs_ >= kPumpIntervalMs) {
    lastPumpMs_ = now;
    host_.PumpEvents();
  }
  // A stop signal is a Stop: it stays requested, for the window to show and for any pass that
  // follows.
  if (ReceivedStopSignal() != 0) host_.SetStopRequested(true);
  bool escape = host_.EscapeDown();
  return host_.StopRequested() || escape;
}

}  // namespace driftmark
