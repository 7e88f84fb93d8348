#pragma once

#include <stdexcept>
#include <string>

namespace driftmark {

// A checked file operation that failed: names the path and the system's reason.
class IoError : public std::runtime_error {
 public:
  IoError(std::string path, std::string reason);
  // From an errno value.
  IoError(std::string path, int error);

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

}  // namespace driftmark
