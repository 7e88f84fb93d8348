#include "scan/cancel_poll.h"

#include "platform/stop_signals.h"

namespace driftmark {

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(10);
}

CancelPoll::CancelPoll(ScanHost& host) : host_(host) {}

bool CancelPoll::Cancelled() {
  auto now = std::chrono::steady_clock::now();
  if (now - lastPump_ >= kPumpInterval) {
    lastPump_ = now;
    host_.PumpEvents();
  }
  // A stop signal is a Stop: it stays requested, for the window to show and for any pass that
  // follows.
  if (ReceivedStopSignal() != 0) host_.SetStopRequested(true);
  bool escape = host_.EscapeDown();
  return host_.StopRequested() || escape;
}

}  // namespace driftmark
