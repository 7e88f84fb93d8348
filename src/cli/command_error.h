#pragma once

#include <stdexcept>

namespace driftmark {

// A command that cannot be carried out as asked (no such drive, no snapshot to compare with):
// its text is the one line that says why, and the command ends with exit status 2.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace driftmark
