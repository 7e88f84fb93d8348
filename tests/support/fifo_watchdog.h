#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace driftmark::testing {

// Creates a FIFO at a host path.
void MakeFifo(const std::string& hostPath);

// Runs work on a thread of its own. When it has not returned after the timeout (it is stuck
// opening one of the FIFOs for reading), opens the FIFOs' write ends so that it can return.
// True when it returned in time; an exception that work throws is thrown again here.
bool FinishesWithoutHanging(const std::vector<std::string>& fifoHostPaths, const std::function<void()>& work,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace driftmark::testing
