#pragma once

#include <string>

namespace driftmark::bench {

// The scans, each run by a process of its own so that its peak memory is its own. Each
// prints "key value" lines for the driver: "seconds" (the scan call alone), and what the
// driver checks. Return the process's exit status.

// Take Snapshot of the tree into the work folder's "Snapshots": prints seconds, path (host
// path of the snapshot), folders, files, cancelled.
// record: "plain" (the default), "deep" (a deep record beside it), or "sha256" or "xxh3" (a deep
// record with that digest of every file's bytes).
int RunSnapshotPhase(const std::string& treeFolder, const std::string& workFolder, const std::string& record = "plain");

// Find Changes with all three options against a snapshot (a host path) into the work
// folder's "Reports": prints seconds, path (host path of the report), cancelled.
int RunChangesPhase(const std::string& treeFolder, const std::string& workFolder, const std::string& snapshotHostPath);

// The comparison of two snapshots of the tree (host paths), all three options, into the work
// folder's "Reports": prints seconds, path (host path of the report), cancelled.
int RunDiffPhase(const std::string& treeFolder, const std::string& workFolder, const std::string& olderHostPath,
                 const std::string& newerHostPath);

}  // namespace driftmark::bench
