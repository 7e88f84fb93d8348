#include "benchmark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "bench_platform.h"
#include "change_set.h"
#include "measured_program.h"
#include "report_entries.h"
#include "tree_plan.h"
#include "tree_summary.h"
#include "tree_writer.h"

namespace driftmark::bench {
namespace {

constexpr const char* kFindFormat = "%p\\n%s %M %T@ %C@\\n";

std::string FindProgram() {
  for (const char* path : {"/usr/bin/find", "/bin/find"})
    if (access(path, X_OK) == 0) return path;
  throw std::runtime_error("GNU find is not installed");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The load averages over 1, 5 and 15 minutes: other work on the machine skews the figures.
std::string LoadAverage() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  double one = 0, five = 0, fifteen = 0;
  if (file) {
    if (std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) != 3) one = five = fifteen = 0;
    std::fclose(file);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

void PrintRun(const std::string& label, int run, const ChildRun& figures) {
  std::printf("  run %d  %-26s wall %8.3f s  cpu %8.3f s  peak %8.1f MiB\n", run, label.c_str(), figures.wallSeconds,
              figures.cpuSeconds, figures.peakMiB);
  std::fflush(stdout);
}

void PrintMedians(const MeasuredProgram& program) {
  std::printf("  %-28s %10.3f %10.3f %12.1f\n", program.label.c_str(), program.MedianWall(), program.MedianCpu(),
              program.MedianPeakMiB());
}

class Benchmark {
 public:
  Benchmark(const BenchOptions& options, Launcher& launcher)
      : options_(options),
        launcher_(launcher),
        tree_(FolderPath("tree")),
        work_(FolderPath("work")),
        find_(FindProgram()) {}

  int Run() {
    bool correct = false;
    try {
      PrepareTree();
      MeasureOriginalTree();
      ApplyChanges();
      correct = MeasureChangedTree();
      PrintSummary();
    } catch (...) {
      RemoveFolders();
      throw;
    }
    RemoveFolders();
    if (!correct) {
      std::printf("FAILED: a report did not list what the change set changed; no figures are given.\n");
      return 1;
    }
    PrintRatios();
    return 0;
  }

 private:
  // "tree-small-folders-100000": each shape and size in folders of its own.
  std::string FolderPath(const char* kind) const {
    return options_.folder + "/" + kind + "-" + ShapeName(options_.shape) + "-" + std::to_string(options_.files);
  }

  void RemoveFolders() {
    if (options_.keepTree) return;
    RemoveTree(tree_);
    RemoveTree(work_);
  }

  void PrepareTree() {
    RemoveTree(tree_);
    RemoveTree(work_);
    if (mkdir(options_.folder.c_str(), 0755) != 0 && errno != EEXIST) ThrowSystemError(options_.folder);
    if (mkdir(work_.c_str(), 0755) != 0) ThrowSystemError(work_);
    auto start = std::chrono::steady_clock::now();
    plan_ = PlanTree(options_.files, options_.seed, options_.shape);
    WriteTree(plan_, tree_);
    std::printf("Tree (%s, seed %llu), written to %s in %.1f s:\n  %s\n", ShapeName(options_.shape),
                static_cast<unsigned long long>(options_.seed), tree_.c_str(), SecondsSince(start),
                DescribeTree(plan_).c_str());
    std::fflush(stdout);
  }

  ChildRun RunFind() { return launcher_.Run({find_, tree_, "-xdev", "-printf", kFindFormat}, work_ + "/find.txt"); }

  // find, Take Snapshot and the window's walk, in turns; the last snapshot is kept as the base.
  void MeasureOriginalTree() {
    std::printf("Load average before measuring: %s; every measured program runs on CPU %d\n",
                LoadAverage().c_str(), Launcher::MeasuringCpu());
    std::printf("Original tree (find once untimed to warm the cache, then %d runs each in turn):\n", options_.runs);
    RunFind();
    for (int run = 1; run <= options_.runs; ++run) {
      Record(findOriginal_, run, RunFind());
      ChildRun snapshot = launcher_.Run({options_.benchProgram, "snapshot", tree_, work_});
      Record(snapshot_, run, snapshot);
      CheckSnapshot(snapshot);
      std::string baseline = work_ + "/base snapshot.txt";
      if (std::rename(snapshot.values.at("path").c_str(), baseline.c_str()) != 0) ThrowSystemError(baseline);
      baseline_ = baseline;
      if (options_.windowProgram.empty()) continue;
      ChildRun window = launcher_.Run({options_.windowProgram, tree_, work_});
      Record(window_, run, window);
      CheckSnapshot(window);
      std::remove(window.values.at("path").c_str());
    }
  }

  void CheckSnapshot(const ChildRun& run) {
    std::string folders = std::to_string(plan_.folders.size()), files = std::to_string(plan_.files.size());
    if (run.values.at("cancelled") != "0" || run.values.at("folders") != folders || run.values.at("files") != files)
      throw std::runtime_error("the snapshot counted " + run.values.at("folders") + " folders and " +
                               run.values.at("files") + " files; the tree holds " + folders + " and " + files);
  }

  void ApplyChanges() {
    auto start = std::chrono::steady_clock::now();
    changes_ = ApplyChangeSet(plan_, tree_, options_.seed, BenchPlatform::kTreeLetter);
    pathBytes_ = PathBytes(plan_);
    std::printf("Change set (%.1f s): %s\n", SecondsSince(start), changes_.summary.c_str());
    std::printf("A report must list: %zu new, %zu modified, %zu deleted\n", changes_.expected.added.size(),
                changes_.expected.modified.size(), changes_.expected.deleted.size());
  }

  // find and Find Changes in turns; every report is checked, then removed.
  bool MeasureChangedTree() {
    std::printf("Changed tree (find once untimed, then %d runs each in turn):\n", options_.runs);
    RunFind();
    bool correct = true;
    for (int run = 1; run <= options_.runs; ++run) {
      Record(findChanged_, run, RunFind());
      ChildRun changes = launcher_.Run({options_.benchProgram, "changes", tree_, work_, baseline_});
      Record(findChanges_, run, changes);
      correct = CheckReport(changes) && correct;
    }
    return correct;
  }

  bool CheckReport(const ChildRun& run) {
    const std::string& report = run.values.at("path");
    ExpectedEntries found = ReadReportEntries(report, BenchPlatform::TreeRoot());
    std::string differences = run.values.at("cancelled") != "0" ? "  the pass was cancelled\n"
                                                                  : CompareEntries(changes_.expected, found);
    std::printf("         report lists %zu new, %zu modified, %zu deleted: %s\n", found.added.size(),
                found.modified.size(), found.deleted.size(), differences.empty() ? "as expected" : "WRONG");
    std::fputs(differences.c_str(), stdout);
    std::remove(report.c_str());
    return differences.empty();
  }

  void Record(MeasuredProgram& program, int run, ChildRun figures) {
    PrintRun(program.label, run, figures);
    program.runs.push_back(std::move(figures));
  }

  void PrintSummary() {
    std::printf("Medians of %d runs, warm cache:            wall s      cpu s     peak MiB\n", options_.runs);
    for (const MeasuredProgram* program : {&findOriginal_, &snapshot_, &window_, &findChanged_, &findChanges_})
      if (!program->runs.empty()) PrintMedians(*program);
    std::printf("Load average after measuring: %s\n", LoadAverage().c_str());
    std::printf("Paths of the changed tree: %llu bytes (%.1f MiB)\n", static_cast<unsigned long long>(pathBytes_),
                static_cast<double>(pathBytes_) / (1 << 20));
    if (!window_.runs.empty())
      std::printf("window/headless %.2f  (the walk inside the window, offscreen, against the headless walk)\n",
                  window_.MedianInnerSeconds() / snapshot_.MedianInnerSeconds());
  }

  void PrintRatios() {
    std::printf("snapshot/find %.2f\n", snapshot_.MedianWall() / findOriginal_.MedianWall());
    std::printf("changes/find %.2f\n", findChanges_.MedianWall() / findChanged_.MedianWall());
    std::printf("memory/paths %.2f\n", findChanges_.MedianPeakMiB() * (1 << 20) / static_cast<double>(pathBytes_));
  }

  const BenchOptions& options_;
  Launcher& launcher_;
  std::string tree_;
  std::string work_;
  std::string find_;
  std::string baseline_;
  TreePlan plan_;
  ChangeSet changes_;
  std::uint64_t pathBytes_ = 0;
  MeasuredProgram findOriginal_{"find (tree)", {}};
  MeasuredProgram snapshot_{"Take Snapshot", {}};
  MeasuredProgram window_{"Take Snapshot in the window", {}};
  MeasuredProgram findChanged_{"find (changed tree)", {}};
  MeasuredProgram findChanges_{"Find Changes, all options", {}};
};

}  // namespace

int RunBenchmark(const BenchOptions& options, Launcher& launcher) { return Benchmark(options, launcher).Run(); }

}  // namespace driftmark::bench
