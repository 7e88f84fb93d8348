#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "child_run.h"

namespace driftmark::bench {

// Starts the measured programs from a small helper process forked at once, on one CPU or
// on every CPU this process may use.
// A child's peak memory counts the memory of the process it was forked from (the kernel
// carries it over, even across exec), so children must not come from the driver, which
// grows to hold the tree's plan.
class Launcher {
 public:
  Launcher();
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The CPU that the measured programs run on: the first one this process may use; -1 when
  // the system does not tell.
  static int MeasuringCpu();

  enum class Cpus { kOne, kEvery };

  // As RunChild, run by the helper.
  ChildRun Run(const std::vector<std::string>& arguments, const std::string& outputPath = "", Cpus cpus = Cpus::kOne);

 private:
  int toHelper_ = -1;
  int fromHelper_ = -1;
  pid_t helper_ = -1;
};

}  // namespace driftmark::bench
