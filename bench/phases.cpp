/*
 * Runs one scan per call against the tree on disk and prints its figures as lines that RunChild
 * can split at the first blank. Each phase builds a platform over the tree and work folders and a
 * host without a window, turns host paths into program paths for the scan, and turns the resulting
 * path back for the driver. The clock covers the scan and leaves out the set-up of platform and
 * host.
 */
#include "phases.h"

#include <chrono>
#include <clocale>
#include <cstdio>

#include "bench_platform.h"
#include "headless_host.h"
#include "platform/program_path.h"
#include "report/find_changes.h"
#include "report/snapshot_diff.h"
#include "scan/snapshot_walk.h"

namespace driftmark::bench {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The path is printed empty when the platform has no host path for the report, so the line is
// there in either case.
void PrintReportRun(double seconds, Platform& platform, const std::string& reportPath, bool cancelled) {
  std::printf("seconds %.6f\npath %s\ncancelled %d\n", seconds, platform.HostPath(reportPath).value_or("").c_str(),
              cancelled ? 1 : 0);
}

}  // namespace

int RunSnapshotPhase(const std::string& treeFolder, const std::string& workFolder, const std::string& record) {
  std::setlocale(LC_ALL, "");
  BenchPlatform platform(treeFolder, workFolder);
  HeadlessHost host;
  // Everything but "plain" asks for a deep record. "xxh3" is the driver's short name and becomes
  // "xxh3-128" for DigestKindOf; other values, "plain" and "deep" among them, go in as they are.
  DeepRequest deep{record != "plain", DigestKindOf(record == "xxh3" ? "xxh3-128" : record)};
  auto start = std::chrono::steady_clock::now();
  SnapshotOutcome outcome = TakeSnapshot(platform, host, BenchPlatform::TreeRoot(),
                                         platform.WorkingFolder() + "Snapshots\\", IgnoreRules(), deep);
  double seconds = SecondsSince(start);
  // A cancelled scan still ends with status 0, so the driver has to look at the "cancelled" line,
  // not only at the exit status.
  std::printf("seconds %.6f\npath %s\nfolders %lld\nfiles %lld\ncancelled %d\n", seconds,
              platform.HostPath(outcome.path).value_or("").c_str(), static_cast<long long>(outcome.counts.folders),
              static_cast<long long>(outcome.counts.files), outcome.counts.cancelled ? 1 : 0);
  return 0;
}

int RunChangesPhase(const std::string& treeFolder, const std::string& workFolder, const std::string& snapshotHostPath) {
  std::setlocale(LC_ALL, "");
  BenchPlatform platform(treeFolder, workFolder);
  HeadlessHost host;
  // A path that has no program form is passed on as given. The snapshot's name below is taken from
  // the converted path.
  std::string snapshotPath = platform.ProgramPath(snapshotHostPath).value_or(snapshotHostPath);
  FindChangesJob job{.drivePath = BenchPlatform::TreeRoot(),
                     .reportDir = platform.WorkingFolder() + "Reports\\",
                     .snapshotPath = snapshotPath,
                     .snapshotName = NameOf(snapshotPath)};
  // The job is complete before the clock starts, so converting paths costs the figure nothing.
  auto start = std::chrono::steady_clock::now();
  FindChangesOutcome outcome = FindChanges(platform, host, job);
  PrintReportRun(SecondsSince(start), platform, outcome.reportPath, outcome.cancelled);
  return 0;
}

int RunDiffPhase(const std::string& treeFolder, const std::string& workFolder, const std::string& olderHostPath,
                 const std::string& newerHostPath) {
  std::setlocale(LC_ALL, "");
  BenchPlatform platform(treeFolder, workFolder);
  HeadlessHost host;
  // The order matters: the first path is the older state, against which the newer one is compared.
  SnapshotDiffJob job{.oldPath = platform.ProgramPath(olderHostPath).value_or(olderHostPath),
                      .newPath = platform.ProgramPath(newerHostPath).value_or(newerHostPath),
                      .reportDir = platform.WorkingFolder() + "Reports\\"};
  auto start = std::chrono::steady_clock::now();
  SnapshotDiffOutcome outcome = DiffSnapshots(platform, host, job);
  PrintReportRun(SecondsSince(start), platform, outcome.reportPath, outcome.cancelled);
  return 0;
}

}  // namespace driftmark::bench
