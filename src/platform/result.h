#pragma once

#include <cerrno>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace driftmark {

// Why a system call failed: its errno value, carried back with the result rather than left in
// errno, where the next call would overwrite it.
struct SystemError {
  int number = 0;

  // No such entry, or a piece of its path is no folder.
  bool Missing() const { return number == ENOENT || number == ENOTDIR; }
  // The process or the system has no file descriptor left.
  bool OutOfDescriptors() const { return number == EMFILE || number == ENFILE; }
};

// A value, or the SystemError that kept it from being had.
template <typename T>
class [[nodiscard]] Result {
 public:
  // From anything that makes a T, such as a pointer to a derived class.
  template <typename U>
    requires std::is_convertible_v<U&&, T>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(SystemError error) : state_(error) {}

  explicit operator bool() const { return std::holds_alternative<T>(state_); }
  T& operator*() { return std::get<T>(state_); }
  T* operator->() { return &std::get<T>(state_); }
  // Only for a result that holds no value.
  SystemError Error() const { return std::get<SystemError>(state_); }

 private:
  std::variant<T, SystemError> state_;
};

// Done, or the SystemError that kept it from being done.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(SystemError error) : error_(error) {}

  explicit operator bool() const { return !error_; }
  // Only for a result that failed.
  SystemError Error() const { return *error_; }

 private:
  std::optional<SystemError> error_;
};

}  // namespace driftmark
