#include "scan/progress.h"

#include <algorithm>

namespace driftmark {

// Below kUnits bytes the step would be 0; a step of 1 keeps the bar moving without a
// division by zero.
ProgressMeter::ProgressMeter(ScanHost& host, std::uint64_t byteTotal, Percent percent)
    : host_(host), step_(std::max<std::uint64_t>(byteTotal / kUnits, 1)), percentShown_(percent) {}

void ProgressMeter::Advance(std::uint64_t bytes) { Reach(done_ + bytes); }

void ProgressMeter::Reach(std::uint64_t bytesDone) {
  host_.EntryScanned();
  done_ = bytesDone;
  int position = static_cast<int>(std::clamp<std::uint64_t>(done_ / step_, 1, kUnits));
  if (position != position_) {
    position_ = position;
    host_.SetProgressPosition(position);
  }
  int percent = position / percentShown_.divisor + percentShown_.offset;
  if (percent != percent_) {
    percent_ = percent;
    host_.ShowProgressCaption(percent);
  }
}

}  // namespace driftmark
