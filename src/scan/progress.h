#pragma once

#include <cstdint>

#include "scan/scan_host.h"

namespace driftmark {

// The progress bar runs from 1 to 5000; each unit stands for a step of byteTotal / 5000
// bytes. The host hears of a position or percentage only when it changes.
class ProgressMeter {
 public:
  static constexpr int kUnits = 5000;

  // How a position is shown as a percentage: position / divisor + offset.
  struct Percent {
    int divisor = 100;
    int offset = 0;
  };

  ProgressMeter(ScanHost& host, std::uint64_t byteTotal, Percent percent);

  // One entry scanned, of the given size.
  void Advance(std::uint64_t bytes);
  // To bytesDone of the byte total.
  void Reach(std::uint64_t bytesDone);

 private:
  ScanHost& host_;
  std::uint64_t step_;
  std::uint64_t done_ = 0;
  Percent percentShown_;
  int position_ = 0;
  int percent_ = -1;
};

}  // namespace driftmark
