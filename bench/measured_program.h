/*
 * Collects the runs of one program and reduces each figure to its median, which a single slow run
 * moves less than it would a mean. The medians are worked out anew at each call, so runs may be
 * added at any time.
 */
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "child_run.h"

namespace driftmark::bench {

// The runs of one measured program and their medians.
struct MeasuredProgram {
  std::string label;
  std::vector<ChildRun> runs;

  double MedianWall() const { return Median(&ChildRun::wallSeconds); }
  double MedianCpu() const { return Median(&ChildRun::cpuSeconds); }
  double MedianPeakMiB() const { return Median(&ChildRun::peakMiB); }
  // The scan call's own time, as the program printed it.
  double MedianInnerSeconds() const {
    // Each run must have printed a "seconds" line; at() throws where it is absent, as after a run
    // whose output went to a file.
    std::vector<double> values;
    for (const ChildRun& run : runs) values.push_back(std::stod(run.values.at("seconds")));
    return MedianOf(values);
  }

 private:
  double Median(double ChildRun::*field) const {
    std::vector<double> values;
    for (const ChildRun& run : runs) values.push_back(run.*field);
    return MedianOf(values);
  }
  // Sorts its own copy, so the runs keep their order. {5, 1, 3} gives 3, {10, 1, 3, 2} gives (2 +
  // 3) / 2 = 2.5, and no runs give 0.
  static double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  }
};

}  // namespace driftmark::bench
