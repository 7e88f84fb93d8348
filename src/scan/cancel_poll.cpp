#include "scan/cancel_poll.h"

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
  bool escape = host_.EscapeDown();
  return host_.StopRequested() || escape;
}

}  // namespace driftmark
