/*
 * Draws a scan's progress as one line on standard error that is rewritten in place. Status,
 * percentage and event-pump calls merely store values and ask for a redraw, and RedrawWhenDue
 * drops those that come too soon, so a scan may call often at little cost. Erase clears the line,
 * and the destructor calls it too.
 */
#include "cli/command_host.h"

#include <algorithm>

#include "cli/terminal_text.h"

namespace driftmark {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kRateInterval = std::chrono::seconds(1);
constexpr int kBarPlaces = 20;

}  // namespace

std::string ProgressLine(const ProgressReading& reading, int columns) {
  int percent = std::clamp(reading.percent, 0, 100);
  // Integer division rounds down: 47 percent fills 47 * 20 / 100 = 9 places and leaves 11 dashes,
  // and only 100 percent fills the bar.
  int filled = percent * kBarPlaces / 100;
  std::string line = std::string("[").append(filled, '#').append(kBarPlaces - filled, '-').append("] ");
  std::string number = std::to_string(percent);
  // The clamp above keeps the number to three digits at most; a longer one would make this
  // unsigned subtraction wrap.
  line += std::string(3 - number.size(), ' ') + number + "%  " + std::to_string(reading.filesPerSecond) + " files/s  ";
  // The last column stays free: a line that fills it makes some terminals wrap.
  int room = std::max(columns - 1 - static_cast<int>(line.size()), 0);
  return line + FittedFromEnd(TerminalSafe(reading.status), static_cast<std::size_t>(room));
}

CommandHost::CommandHost(Console& console, bool drawProgress, const std::atomic<bool>& cancelRequested)
    : console_(console),
      drawProgress_(drawProgress && console.errIsTerminal),
      cancelRequested_(cancelRequested),
      lastDrawn_(Clock::now()),
      rateSince_(lastDrawn_) {}

CommandHost::~CommandHost() { Erase(); }

void CommandHost::ShowStatus(const std::string& text) {
  status_ = text;
  RedrawWhenDue();
}

void CommandHost::ShowProgressCaption(int percent) {
  percent_ = percent;
  RedrawWhenDue();
}

std::int64_t CommandHost::Rate(Clock::time_point now) {
  auto elapsed = now - rateSince_;
  // While the rate is 0 it is worked out at each redraw, so the first second shows a figure early:
  // 50 entries in 0.25 s give 200. The measuring window restarts only after a full second.
  if (elapsed >= kRateInterval || rate_ == 0) {
    double seconds = std::chrono::duration<double>(elapsed).count();
    if (seconds > 0) rate_ = static_cast<std::int64_t>(static_cast<double>(entries_ - entriesAtRateSince_) / seconds);
    if (elapsed >= kRateInterval) {
      rateSince_ = now;
      entriesAtRateSince_ = entries_;
    }
  }
  return rate_;
}

// The first line is drawn a tenth of a second after the start: a command that is done by then
// leaves the terminal as it was.
void CommandHost::RedrawWhenDue() {
  if (!drawProgress_) return;
  Clock::time_point now = Clock::now();
  if (now - lastDrawn_ < kRedrawInterval) return;
  lastDrawn_ = now;
  ProgressReading reading{.percent = percent_, .filesPerSecond = Rate(now), .status = status_};
  console_.err << '\r' << ProgressLine(reading, console_.columns) << "\033[K" << std::flush;
  drawn_ = true;
}

void CommandHost::Erase() {
  if (!drawn_) return;
  console_.err << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace driftmark
