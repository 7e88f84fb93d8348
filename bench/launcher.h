#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "child_run.h"

namespace driftmark::bench {

// Starts the measured programs from a small helper process forked at once, each under
// taskset on the first N CPUs this process may use, or on all of them.
// A child's peak memory counts the memory of the process it was forked from (the kernel
// carries it over, even across exec), so children must not come from the driver, which
// grows to hold the tree's plan.
class Launcher {
 public:
  Launcher();
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The CPUs that the measured programs run on when given count of them (the first ones this
  // process may use; all of them for kEveryCpu), as taskset takes a list: "0-3,8".
  static std::string MeasuringCpus(int count);
  // How many CPUs this process may use.
  static int UsableCpus();

  static constexpr int kEveryCpu = 0;

  // As RunChild, run by the helper on that many CPUs.
  ChildRun Run(const std::vector<std::string>& arguments, const std::string& outputPath = "", int cpus = 1);

 private:
  int toHelper_ = -1;
  int fromHelper_ = -1;
  pid_t helper_ = -1;
};

}  // namespace driftmark::bench
