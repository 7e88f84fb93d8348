#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher.h"
#include "tree_plan.h"

namespace driftmark::bench {

struct BenchOptions {
  std::size_t files = 100000;
  TreeShape shape = TreeShape::kWide;
  std::uint64_t seed = 1;
  int runs = 3;                 // timed runs of each program, alternating
  std::string folder;           // holds the tree and the work folder; the caller chooses it
  std::string benchProgram;     // this program, run once per measured scan
  std::string windowProgram;    // the walk inside the window; empty when not built
  std::string walkerProgram;    // the C walker, a peer
  bool keepTree = false;        // leave the tree and the work folder for a profiler
  bool cold = false;            // after the warm runs, the same with the page cache dropped before each
  bool deep = false;            // also deep snapshots, with and without digests, against sha256sum
  // The CPU counts to measure on, each in turn; empty: warm runs on one CPU, cold on every one.
  std::vector<int> cpus;
};

// Generates the tree, measures find, fd (where installed), the C walker and Take Snapshot on
// it, applies the change set, measures find and Find Changes on the changed tree, checks
// every report against the change set, and prints the figures and the ratios last (warm, then
// cold where asked and allowed, for each CPU count). Returns the exit status: non-zero when a
// check failed.
int RunBenchmark(const BenchOptions& options, Launcher& launcher);

}  // namespace driftmark::bench
