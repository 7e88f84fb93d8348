#pragma once

#include <optional>
#include <string>

#include "report/change_counts.h"
#include "scan/drive_walk.h"

namespace driftmark {

// What one run of a command tells a monitoring system.
struct RunSummary {
  std::string command;     // "snapshot", "changes" or "diff"
  std::string drive;       // "C:"
  std::string mountPoint;  // empty when the drive is not mounted here
  ChangeCounts counts;     // none for a snapshot
  std::optional<WalkCounts> walked;
  // Of a snapshot: the folders it could not read.
  std::optional<std::int64_t> foldersNotChecked;
  double durationSeconds = 0;
  double endedAt = 0;  // seconds since 1970-01-01 00:00 UTC
  // The fingerprint of the key that signed the snapshot taken, or whose signature of the
  // snapshots compared held; empty where none did.
  std::string signedBy = {};
};

// The summary in Prometheus' text exposition format, as node_exporter's textfile collector
// reads it: one gauge per number the run has, each labelled with the command, the drive and
// its mount point. A section that was not wanted, or a walk that did not happen, has none;
// the modified files by kind of deep change are one series per kind, where the snapshot has a
// deep record; a signed snapshot has driftmark_snapshot_signed 1, labelled with the
// fingerprint, so that a monitor sees a baseline signed by another key.
std::string MetricsText(const RunSummary& summary);

// One line of JSON: the report's path, the entries of each section (null for a section that
// was not wanted), the folders the report names as not read fully or not checked, and, where
// the snapshot has a deep record, the modified files by kind of deep change ("changed"), and
// where its signature was verified, the key's fingerprint ("signed_by"). Bytes of the path
// that are not UTF-8 are replaced.
std::string JsonSummary(const std::string& reportPath, const ChangeCounts& counts, std::size_t foldersNotChecked,
                        const std::string& signedBy = "");

}  // namespace driftmark
