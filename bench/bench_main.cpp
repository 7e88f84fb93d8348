// The benchmark's driver, and the scans it measures, each in a process of its own:
//   driftmark_bench run N --folder DIR [--shape wide|small-folders] [--cold] [--seed S] [--runs R] [--keep]
//                         [--deep] [--cpus N[,N...]]
//   driftmark_bench snapshot TREE WORK
//   driftmark_bench changes TREE WORK SNAPSHOT
//   driftmark_bench diff TREE WORK OLDER NEWER
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "benchmark.h"
#include "phases.h"

namespace {

std::string ExecutablePath() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
}

int Usage() {
  std::fprintf(stderr,
               "usage: driftmark_bench run FILES --folder DIR [--shape wide|small-folders] [--cold] [--seed S]\n"
               "                           [--runs R] [--keep] [--deep] [--cpus N[,N...]]\n"
               "       driftmark_bench snapshot TREE WORK [plain|deep|sha256|xxh3]\n"
               "       driftmark_bench changes TREE WORK SNAPSHOT\n"
               "       driftmark_bench diff TREE WORK OLDER NEWER\n");
  return 2;
}

// Digits only: stoul would take "12abc" or "-1" (as a huge count).
bool IsCount(const std::string& text) {
  return !text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
}

// "1,2,4": counts of at least one CPU; empty where the text is not such a list.
std::vector<int> CpuCounts(const std::string& text) {
  std::vector<int> counts;
  std::size_t start = 0;
  for (std::size_t comma; start <= text.size(); start = comma + 1) {
    comma = std::min(text.find(',', start), text.size());
    std::string count = text.substr(start, comma - start);
    if (!IsCount(count) || std::stoul(count) == 0 || std::stoul(count) > 4096) return {};
    counts.push_back(static_cast<int>(std::stoul(count)));
  }
  return counts;
}

// The tree's folder has no default here: bench/run alone decides where trees go on a machine.
int RunDriver(int argc, char** argv, driftmark::bench::Launcher& launcher) {
  driftmark::bench::BenchOptions options;
  if (!IsCount(argv[2])) return Usage();
  options.files = std::stoul(argv[2]);
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    bool hasValue = i + 1 < argc;
    if (option == "--seed" && hasValue) options.seed = std::stoull(argv[++i]);
    else if (option == "--runs" && hasValue) options.runs = std::max(1, std::stoi(argv[++i]));
    else if (option == "--folder" && hasValue) options.folder = argv[++i];
    else if (option == "--shape" && hasValue && driftmark::bench::ShapeNamed(argv[i + 1]))
      options.shape = *driftmark::bench::ShapeNamed(argv[++i]);
    else if (option == "--cold") options.cold = true;
    else if (option == "--keep") options.keepTree = true;
    else if (option == "--deep") options.deep = true;
    else if (option == "--cpus" && hasValue && !CpuCounts(argv[i + 1]).empty()) options.cpus = CpuCounts(argv[++i]);
    else return Usage();
  }
  if (options.folder.empty()) {
    std::fprintf(stderr, "driftmark_bench: no --folder given for the tree (bench/run gives one)\n");
    return Usage();
  }
  options.benchProgram = ExecutablePath();
  options.walkerProgram = options.benchProgram.substr(0, options.benchProgram.rfind('/') + 1) + "driftmark_c_walker";
  std::string window = options.benchProgram + "_window";
  if (access(window.c_str(), X_OK) == 0) options.windowProgram = window;
  return driftmark::bench::RunBenchmark(options, launcher);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "snapshot" && (argc == 4 || argc == 5))
      return driftmark::bench::RunSnapshotPhase(argv[2], argv[3], argc == 5 ? argv[4] : "plain");
    if (mode == "changes" && argc == 5) return driftmark::bench::RunChangesPhase(argv[2], argv[3], argv[4]);
    if (mode == "diff" && argc == 6) return driftmark::bench::RunDiffPhase(argv[2], argv[3], argv[4], argv[5]);
    if (mode != "run" || argc < 3) return Usage();
    // First, while this process is small: its children's peak memory would count its own.
    driftmark::bench::Launcher launcher;
    return RunDriver(argc, argv, launcher);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "driftmark_bench: %s\n", error.what());
    return 1;
  }
}
