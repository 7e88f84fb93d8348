#include "benchmark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench_platform.h"
#include "change_set.h"
#include "measured_program.h"
#include "page_cache.h"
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

// fd, a parallel walker, where installed (package fd-find); empty where not.
std::string FdProgram() {
  for (const char* path : {"/usr/bin/fdfind", "/usr/bin/fd"})
    if (access(path, X_OK) == 0) return path;
  return "";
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

std::string CpusText(int cpus) {
  return cpus == Launcher::kEveryCpu ? "every CPU" : std::to_string(cpus) + (cpus == 1 ? " CPU" : " CPUs");
}

// The runs of each measured program with the page cache in one state, on a number of CPUs
// (Launcher::kEveryCpu: all this process may use).
struct CacheRuns {
  bool cold = false;
  int cpus = 1;
  std::string ratioPrefix;  // before each ratio: which state and CPUs it is of, where more than one is measured
  MeasuredProgram findOriginal{"find (tree)", {}};
  MeasuredProgram fd{"fd (tree)", {}};
  MeasuredProgram walker{"C walker (tree)", {}};
  MeasuredProgram snapshot{"Take Snapshot", {}};
  MeasuredProgram window{"Take Snapshot in the window", {}};
  MeasuredProgram findChanged{"find (changed tree)", {}};
  MeasuredProgram findChanges{"Find Changes, all options", {}};
  MeasuredProgram diff{"two snapshots compared", {}};
  MeasuredProgram deep{"Take Snapshot --deep", {}};
  MeasuredProgram sha256{"... --contents (sha256)", {}};
  MeasuredProgram xxh3{"... --contents (xxh3)", {}};
  MeasuredProgram sha256sum{"find | xargs -P2 sha256sum", {}};

  std::string Name() const { return std::string(cold ? "cold" : "warm") + ", " + CpusText(cpus); }
};

// Without CPU counts, warm runs keep to one CPU (a machine's CPUs need not be equally fast, and
// a ratio of programs that ran on different ones would measure the CPUs), cold ones use every
// CPU (the kernel's work of reading metadata in is most of a cold walk). With them, each count
// is measured warm and (where asked) cold, its ratios marked with it.
std::vector<CacheRuns> CacheStates(const BenchOptions& options, bool cold) {
  std::vector<CacheRuns> states;
  for (bool coldState : {false, true}) {
    if (coldState && !cold) continue;
    if (options.cpus.empty()) {
      states.push_back({coldState, coldState ? Launcher::kEveryCpu : 1, coldState ? "cold " : ""});
      continue;
    }
    for (int cpus : options.cpus)
      states.push_back({coldState, cpus, std::string(coldState ? "cold " : "") + CpusText(cpus) + ": "});
  }
  return states;
}

// Cold runs are possible where this process may drop the page cache; where not, it says so.
bool ColdRunsPossible(const BenchOptions& options) {
  if (!options.cold) return false;
  std::string refusal = WhyPageCacheCannotBeDropped();
  if (refusal.empty()) return true;
  std::printf("--cold: the page cache cannot be dropped here (%s), so the cold runs are skipped\n",
              refusal.c_str());
  return false;
}

class Benchmark {
 public:
  Benchmark(const BenchOptions& options, Launcher& launcher)
      : options_(options),
        launcher_(launcher),
        tree_(FolderPath("tree")),
        work_(FolderPath("work")),
        find_(FindProgram()),
        fd_(FdProgram()),
        walker_(options.walkerProgram),
        states_(CacheStates(options, ColdRunsPossible(options))) {}

  int Run() {
    bool correct = false;
    try {
      PrepareTree();
      std::printf("Load average before measuring: %s; this process may use CPUs %s\n", LoadAverage().c_str(),
                  Launcher::MeasuringCpus(Launcher::kEveryCpu).c_str());
      if (fd_.empty()) std::printf("fd not installed (package fd-find): no fd runs, no snapshot/fd ratio\n");
      for (CacheRuns& state : states_) MeasureOriginalTree(state);
      if (options_.deep)
        for (CacheRuns& state : states_) MeasureDeepRecords(state);
      ApplyChanges();
      correct = true;
      for (CacheRuns& state : states_) correct = MeasureChangedTree(state) && correct;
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
    for (const CacheRuns& state : states_) PrintRatios(state);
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

  std::vector<std::string> FindCommand() const { return {find_, tree_, "-xdev", "-printf", kFindFormat}; }
  std::string FindOutput() const { return work_ + "/find.txt"; }
  // Files only, every one looked up (a size filter needs its stat), on as many threads as CPUs.
  std::vector<std::string> FdCommand(const CacheRuns& cache) const {
    int threads = cache.cpus == Launcher::kEveryCpu ? Launcher::UsableCpus() : cache.cpus;
    return {fd_, "-u", "-j" + std::to_string(threads), "-t", "f", "-S", "-100g", ".", tree_};
  }

  // Warm: one find, untimed, reads the tree in first. Cold: each run drops the cache itself.
  void StartMeasuring(const char* tree, const CacheRuns& cache) {
    if (cache.cold) {
      std::printf("%s, %s (page cache dropped before every run; %d runs each in turn):\n", tree, cache.Name().c_str(),
                  options_.runs);
      return;
    }
    std::printf("%s, %s (find once untimed, then %d runs each in turn):\n", tree, cache.Name().c_str(), options_.runs);
    launcher_.Run(FindCommand(), FindOutput());
  }

  // find, fd, the C walker, Take Snapshot and the window's walk, in turns; the last snapshot
  // is kept as the base.
  void MeasureOriginalTree(CacheRuns& cache) {
    StartMeasuring("Original tree", cache);
    for (int run = 1; run <= options_.runs; ++run) {
      Measure(cache, cache.findOriginal, run, FindCommand(), FindOutput());
      if (!fd_.empty()) Measure(cache, cache.fd, run, FdCommand(cache), work_ + "/fd.txt");
      Measure(cache, cache.walker, run, {walker_, tree_}, work_ + "/walker.txt");
      ChildRun snapshot = Measure(cache, cache.snapshot, run, {options_.benchProgram, "snapshot", tree_, work_});
      CheckSnapshot(snapshot);
      std::string baseline = work_ + "/base snapshot.txt";
      if (std::rename(snapshot.values.at("path").c_str(), baseline.c_str()) != 0) ThrowSystemError(baseline);
      baseline_ = baseline;
      if (options_.windowProgram.empty()) continue;
      ChildRun window = Measure(cache, cache.window, run, {options_.windowProgram, tree_, work_});
      CheckSnapshot(window);
      std::remove(window.values.at("path").c_str());
    }
  }

  // The deep snapshot against the plain one on one CPU, and the digests against sha256sum over
  // the same files two at a time, both on every CPU.
  void MeasureDeepRecords(CacheRuns& cache) {
    StartMeasuring("Deep records of the original tree", cache);
    std::string sums = "find '" + tree_ + "' -type f -print0 | xargs -0 -P2 sha256sum";
    for (int run = 1; run <= options_.runs; ++run) {
      for (auto [program, record] : {std::pair{&cache.deep, "deep"}, {&cache.sha256, "sha256"}, {&cache.xxh3, "xxh3"}}) {
        ChildRun snapshot = Measure(cache, *program, run, {options_.benchProgram, "snapshot", tree_, work_, record}, "",
                                    program != &cache.deep);
        CheckSnapshot(snapshot);
        for (const char* suffix : {"", ".deep", ".record"}) std::remove((snapshot.values.at("path") + suffix).c_str());
      }
      Measure(cache, cache.sha256sum, run, {"/bin/sh", "-c", sums}, work_ + "/sums.txt", true);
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
    // The changed tree's snapshot, untimed, for the comparison of two snapshots.
    ChildRun newer = launcher_.Run({options_.benchProgram, "snapshot", tree_, work_});
    newer_ = work_ + "/changed snapshot.txt";
    if (std::rename(newer.values.at("path").c_str(), newer_.c_str()) != 0) ThrowSystemError(newer_);
  }

  // find, Find Changes and the two snapshots compared in turns; every report is checked, then
  // removed: the comparison of the snapshots must list what Find Changes lists.
  bool MeasureChangedTree(CacheRuns& cache) {
    StartMeasuring("Changed tree", cache);
    bool correct = true;
    for (int run = 1; run <= options_.runs; ++run) {
      Measure(cache, cache.findChanged, run, FindCommand(), FindOutput());
      ChildRun changes =
          Measure(cache, cache.findChanges, run, {options_.benchProgram, "changes", tree_, work_, baseline_});
      correct = CheckReport(changes) && correct;
      ChildRun diff = Measure(cache, cache.diff, run, {options_.benchProgram, "diff", tree_, work_, baseline_, newer_});
      correct = CheckReport(diff) && correct;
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

  // Every run starts with nothing waiting to be written (the tree, the change set and the
  // outputs before it leave much), and a cold one with nothing cached.
  // Without CPU counts given, what measures threads (everyCpu) runs on every CPU.
  ChildRun Measure(const CacheRuns& cache, MeasuredProgram& program, int run, const std::vector<std::string>& command,
                   const std::string& outputPath = "", bool everyCpu = false) {
    if (cache.cold) DropPageCache();
    else WriteOutPendingWrites();
    bool every = everyCpu && options_.cpus.empty();
    ChildRun figures = launcher_.Run(command, outputPath, every ? Launcher::kEveryCpu : cache.cpus);
    PrintRun(program.label, run, figures);
    program.runs.push_back(figures);
    return figures;
  }

  void PrintSummary() {
    for (const CacheRuns& state : states_) {
      const CacheRuns* cache = &state;
      std::printf("Medians of %d runs, %-24s wall s      cpu s     peak MiB\n", options_.runs,
                  (cache->Name() + ":").c_str());
      for (const MeasuredProgram* program :
           {&cache->findOriginal, &cache->fd, &cache->walker, &cache->snapshot, &cache->window, &cache->findChanged, &cache->findChanges,
            &cache->diff, &cache->deep, &cache->sha256, &cache->xxh3, &cache->sha256sum})
        if (!program->runs.empty()) PrintMedians(*program);
      // A cold start reads the program and its libraries from disk too; this tells how much.
      std::printf("  the scan calls alone, without the program's start: Take Snapshot %.3f s, Find Changes %.3f s\n",
                  cache->snapshot.MedianInnerSeconds(), cache->findChanges.MedianInnerSeconds());
      if (!cache->window.runs.empty())
        std::printf("%swindow/headless %.2f  (the walk inside the window, offscreen, against the headless walk)\n",
                    cache->ratioPrefix.c_str(), cache->window.MedianInnerSeconds() / cache->snapshot.MedianInnerSeconds());
    }
    std::printf("Load average after measuring: %s\n", LoadAverage().c_str());
    std::printf("Paths of the changed tree: %llu bytes (%.1f MiB)\n", static_cast<unsigned long long>(pathBytes_),
                static_cast<double>(pathBytes_) / (1 << 20));
  }

  void PrintRatios(const CacheRuns& cache) {
    const char* prefix = cache.ratioPrefix.c_str();
    std::printf("%ssnapshot/find %.2f\n", prefix, cache.snapshot.MedianWall() / cache.findOriginal.MedianWall());
    if (!cache.fd.runs.empty())
      std::printf("%ssnapshot/fd %.2f\n", prefix, cache.snapshot.MedianWall() / cache.fd.MedianWall());
    std::printf("%ssnapshot/walker %.2f\n", prefix, cache.snapshot.MedianWall() / cache.walker.MedianWall());
    std::printf("%schanges/find %.2f\n", prefix, cache.findChanges.MedianWall() / cache.findChanged.MedianWall());
    std::printf("%smemory/paths %.2f\n", prefix,
                cache.findChanges.MedianPeakMiB() * (1 << 20) / static_cast<double>(pathBytes_));
    std::printf("%sdiff/changes %.2f\n", prefix, cache.diff.MedianWall() / cache.findChanges.MedianWall());
    std::printf("%sdiff memory/paths %.2f\n", prefix,
                cache.diff.MedianPeakMiB() * (1 << 20) / static_cast<double>(pathBytes_));
    if (cache.deep.runs.empty()) return;
    std::printf("%sdeep/snapshot %.2f\n", prefix, cache.deep.MedianWall() / cache.snapshot.MedianWall());
    std::printf("%ssha256 contents/sha256sum %.2f\n", prefix, cache.sha256.MedianWall() / cache.sha256sum.MedianWall());
    std::printf("%sxxh3 contents/sha256sum %.2f\n", prefix, cache.xxh3.MedianWall() / cache.sha256sum.MedianWall());
  }

  const BenchOptions& options_;
  Launcher& launcher_;
  std::string tree_;
  std::string work_;
  std::string find_;
  std::string fd_;      // empty where not installed
  std::string walker_;  // the C walker

  std::string baseline_;
  std::string newer_;  // the changed tree's snapshot
  TreePlan plan_;
  ChangeSet changes_;
  std::uint64_t pathBytes_ = 0;
  std::vector<CacheRuns> states_;  // warm ones first
};

}  // namespace

int RunBenchmark(const BenchOptions& options, Launcher& launcher) { return Benchmark(options, launcher).Run(); }

}  // namespace driftmark::bench
