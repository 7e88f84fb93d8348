#pragma once

#include <functional>

#include "platform/io_error.h"

namespace driftmark::testing {

// The IoError that work throws. When it throws none, the test fails, and the error returned
// names no path and no reason, so that the checks made of it fail too.
IoError ExpectIoError(const std::function<void()>& work);

}  // namespace driftmark::testing
