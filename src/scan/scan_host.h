#pragma once

#include <string>

namespace driftmark {

// What a scan shows and asks of the window while it runs. The window implements it with its
// controls; tests and the benchmark implement it without one.
class ScanHost {
 public:
  virtual ~ScanHost() = default;

  virtual void ShowStatus(const std::string& text) = 0;
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // Window caption and application title "Driftmark [percent%]".
  virtual void ShowProgressCaption(int percent) = 0;
  // Window caption and application title "Driftmark".
  virtual void ResetCaption() = 0;
  // The application title alone back to "Driftmark"; the caption keeps its percentage.
  virtual void ResetApplicationTitle() = 0;

  // Handles the window's pending events: repaints, Stop, closing.
  virtual void PumpEvents() = 0;
  virtual bool StopRequested() = 0;
  virtual void SetStopRequested(bool requested) = 0;
  // Whether the Escape key is down now. A host without a keyboard has none to hold.
  virtual bool EscapeDown() { return false; }
  // One more entry scanned: a file or folder of the drive walked, or a file of a snapshot
  // read. A host that shows a rate counts them.
  virtual void EntryScanned() {}
};

}  // namespace driftmark
