#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scan/scan_host.h"

namespace driftmark::testing {

// A scan host without a window: records what a scan shows, holds the Escape key and the
// stop request as a test sets them, and lets a test act at a pump.
class RecordingHost : public ScanHost {
 public:
  void ShowStatus(const std::string& text) override {
    statuses.push_back(text);
    if (onStatus) onStatus(text);
  }
  void SetProgressRange(int minimum, int maximum) override {
    rangeMinimum = minimum;
    rangeMaximum = maximum;
  }
  void SetProgressPosition(int position) override { positions.push_back(position); }
  void ShowProgressCaption(int percent) override {
    caption = "Driftmark [" + std::to_string(percent) + "%]";
    applicationTitle = caption;
    percents.push_back(percent);
  }
  void ResetCaption() override { caption = applicationTitle = "Driftmark"; }
  void ResetApplicationTitle() override { applicationTitle = "Driftmark"; }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  bool StopRequested() override { return stopRequested; }
  void SetStopRequested(bool requested) override { stopRequested = requested; }
  bool EscapeDown() override { return escapeProbe ? escapeProbe() : escapeDown; }

  std::vector<std::string> statuses;
  std::vector<int> positions;
  std::vector<int> percents;
  int rangeMinimum = 0;
  int rangeMaximum = 100;
  std::string caption = "Driftmark";
  std::string applicationTitle = "Driftmark";
  int pumps = 0;
  bool stopRequested = false;
  std::function<void()> onPump;
  // Called with every status shown, once recorded.
  std::function<void(const std::string& text)> onStatus;
  bool escapeDown = false;
  // Asked at every Escape check; may change the state the test is driving.
  std::function<bool()> escapeProbe;
};

}  // namespace driftmark::testing
