/*
 * Runs a callable and returns a copy of the IoError it throws; an exception of another type passes
 * on to the caller.
 */
#include "support/expect_io_error.h"

#include <gtest/gtest.h>

#include <string>

namespace driftmark::testing {

IoError ExpectIoError(const std::function<void()>& work) {
  try {
    work();
  } catch (const IoError& error) {
    return error;
  }
  ADD_FAILURE() << "no IoError was thrown";
  return IoError(std::string(), std::string());
}

}  // namespace driftmark::testing
