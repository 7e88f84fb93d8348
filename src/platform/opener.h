#pragma once

#include <optional>
#include <string>

namespace driftmark {

// The desktop's opener, started for one file by Platform::OpenWithDefaultApp. It may run as
// long as the application it started: where no desktop takes over, it waits for it.
class Opener {
 public:
  virtual ~Opener() = default;

  // Becomes readable once the opener has ended: to be watched, not read. -1 when it has ended
  // already (it could not be started) or its end cannot be watched.
  virtual int EndDescriptor() const = 0;
  // Why it failed, as the end of a sentence ("xdg-open is not installed"); nothing when it did
  // its work or has not ended yet. Asked once EndDescriptor is readable, it does not wait.
  virtual std::optional<std::string> Failure() = 0;
};

}  // namespace driftmark
