#pragma once

#include <stdexcept>
#include <string>

#include "platform/result.h"

namespace driftmark {

// A checked file operation that failed: names the path and the system's reason.
class IoError : public std::runtime_error {
 public:
  IoError(std::string path, std::string reason);
  // From an errno value.
  IoError(std::string path, int error);
  IoError(std::string path, SystemError error) : IoError(std::move(path), error.number) {}

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

}  // namespace driftmark
