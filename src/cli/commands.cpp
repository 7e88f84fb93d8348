#include "cli/commands.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/command_error.h"
#include "cli/command_host.h"
#include "cli/drive_argument.h"
#include "cli/drive_list.h"
#include "cli/host_paths.h"
#include "cli/report_output.h"
#include "cli/run_summary.h"
#include "cli/terminal_text.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "platform/stop_signals.h"
#include "platform/whole_file.h"
#include "report/find_changes.h"
#include "report/snapshot_diff.h"
#include "report/working_folders.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_selection.h"

namespace driftmark {
namespace {

// One run of a command: what it was asked, where it writes, and how it ends.
class Session {
 public:
  Session(const Request& request, Platform& platform, Console& console, const std::atomic<bool>& cancelRequested)
      : request_(request),
        platform_(platform),
        console_(console),
        host_(console, !request.quiet, cancelRequested),
        started_(std::chrono::steady_clock::now()) {}

  int Snapshot() {
    Drive drive = DriveNamed(platform_, request_.drive);
    RequireAnswer(platform_, drive);
    std::string snapshotDir = request_.dir.empty() ? Folders().snapshotDir : FolderNamed(request_.dir);
    SnapshotOutcome outcome = TakeSnapshot(platform_, host_, drive.Root(), snapshotDir);
    if (outcome.counts.cancelled || ReceivedStopSignal() != 0) return Cancelled("snapshot", outcome.path);
    WriteMetrics("snapshot", drive.letter, {}, outcome.counts);
    WarnOfUnreadFolders(outcome.counts);
    console_.out << HostPathOf(platform_, outcome.path) << '\n';
    return kNoChanges;
  }

  int Changes() {
    Drive drive = DriveNamed(platform_, request_.drive);
    RequireAnswer(platform_, drive);
    std::string snapshot = SnapshotToCompare(drive);
    RefuseToOverwrite({snapshot});
    FindChangesJob job{drive.Root(), ReportDir(), snapshot, NameOf(snapshot), Options()};
    ReportWritten report = WriteReportAsAsked(
        request_.output, platform_, host_, console_.out,
        [&] {
          FindChangesOutcome outcome = FindChanges(platform_, host_, job);
          return ReportWritten{outcome, outcome.reportPath};
        },
        [&](TextWriter& into) { return WriteChangesReport(platform_, host_, job, platform_.Now(), into); });
    return Conclude("changes", drive.letter, report);
  }

  int Diff() {
    SnapshotDiffJob job{ProgramPathOf(platform_, request_.oldSnapshot), ProgramPathOf(platform_, request_.newSnapshot),
                        "", Options()};
    RefuseToOverwrite({job.oldPath, job.newPath});
    std::string drivePath;
    ReportWritten report = WriteReportAsAsked(
        request_.output, platform_, host_, console_.out,
        [&] {
          job.reportDir = ReportDir();
          SnapshotDiffOutcome outcome = DiffSnapshots(platform_, host_, job);
          drivePath = outcome.drivePath;
          return ReportWritten{outcome, outcome.reportPath};
        },
        [&](TextWriter& into) {
          SnapshotDiffOutcome outcome = WriteDiffReport(platform_, host_, job, into);
          drivePath = outcome.drivePath;
          return ChangesWritten(outcome);
        });
    return Conclude("diff", drivePath[0], report);
  }

  // Ends the command with a message on standard error and the exit status for trouble.
  int Trouble(const std::string& message) {
    host_.Erase();
    console_.err << kProgramName << ": " << TerminalSafe(message) << '\n';
    return kTrouble;
  }

 private:
  ChangeOptions Options() const {
    bool any = request_.wantNew || request_.wantModified || request_.wantDeleted;
    return {!any || request_.wantNew, !any || request_.wantModified, !any || request_.wantDeleted};
  }

  // Where the window keeps its files: asked for only when needed, as an installed copy makes
  // its data folder when asked.
  const WorkingFolders& Folders() {
    if (!folders_) folders_ = WorkingFoldersIn(platform_.WorkingFolder());
    return *folders_;
  }

  std::string FolderNamed(const std::string& hostPath) {
    return WithTrailingSeparator(ProgramPathOf(platform_, hostPath));
  }

  std::string ReportDir() { return request_.dir.empty() ? Folders().reportDir : FolderNamed(request_.dir); }

  // The snapshot that --snapshot names, the newest of the drive in the folder it names, or the
  // newest of the drive in the Snapshots folder.
  std::string SnapshotToCompare(const Drive& drive) {
    std::string folder = Folders().snapshotDir;
    if (!request_.snapshot.empty()) {
      std::string named = ProgramPathOf(platform_, request_.snapshot);
      if (!platform_.DirectoryExists(named)) return named;
      folder = WithTrailingSeparator(named);
    }
    std::string newest = ListDriveSnapshots(platform_, folder, drive.Root()).newest;
    if (newest.empty())
      throw CommandError("no snapshot of " + std::string(1, drive.letter) + ": in " + HostPathOf(platform_, folder) +
                         "; take one with: " + kProgramName + " snapshot " + drive.letter + ":");
    return folder + newest;
  }

  // -o naming a snapshot that the report is made from would empty it before it is read.
  void RefuseToOverwrite(const std::vector<std::string>& snapshots) {
    if (request_.output.empty() || request_.output == "-") return;
    std::string output = ProgramPathOf(platform_, request_.output);
    for (const std::string& snapshot : snapshots)
      if (output == snapshot)
        throw CommandError(request_.output + ": the report would be written over a snapshot it is made from");
  }

  // A cancelled command's file, where it was named, is removed; one that could not be is no
  // "no ... written": the message names it and why it stayed.
  int Cancelled(const std::string& kind, const std::string& path) {
    Result<void> removed = path.empty() ? Result<void>() : platform_.DeleteFile(path);
    if (removed || removed.Error().Missing()) return Trouble("cancelled: no " + kind + " written");
    return Trouble("cancelled, but the " + kind + " written cannot be removed: " + HostPathOf(platform_, path) + ": " +
                   std::strerror(removed.Error().number));
  }

  // After a report: its path or the JSON line on standard output, the metrics, and the exit
  // status. A cancelled report, which holds its header only, is not left behind; nor is one
  // finished after a stop signal came, where no scan was left to cancel (the sections).
  int Conclude(const std::string& command, char driveLetter, const ReportWritten& report) {
    if (report.cancelled || ReceivedStopSignal() != 0) return Cancelled("report", report.path);
    WriteMetrics(command, driveLetter, report.counts, report.walked);
    if (report.walked) WarnOfUnreadFolders(*report.walked);
    std::string path = report.path.empty() ? "" : HostPathOf(platform_, report.path);
    if (request_.json) console_.out << JsonSummary(path, report.counts) << '\n';
    else if (!path.empty()) console_.out << path << '\n';
    console_.out.flush();
    return report.counts.Any() ? kChangesFound : kNoChanges;
  }

  // A folder whose listing failed is said where a script's log keeps it, not only in the file:
  // the snapshot lacks what the listing did not give, and the report counts its files neither
  // new nor deleted.
  void WarnOfUnreadFolders(const WalkCounts& walked) {
    for (const UnreadFolder& folder : walked.unreadFolders)
      console_.err << kProgramName << ": not read fully: " << TerminalSafe(HostPathOf(platform_, folder.path)) << ": "
                   << std::strerror(folder.error.number) << '\n';
  }

  void WriteMetrics(const std::string& command, char driveLetter, const ChangeCounts& counts,
                    std::optional<WalkCounts> walked) {
    host_.Erase();
    if (request_.metrics.empty()) return;
    RunSummary summary{command, std::string(1, driveLetter) + ":", "", counts, walked};
    for (const Drive& drive : platform_.Drives())
      if (drive.letter == driveLetter) summary.mountPoint = drive.mountPoint;
    summary.durationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    summary.endedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    ReplaceFileWhole(request_.metrics, MetricsText(summary));
  }

  const Request& request_;
  Platform& platform_;
  Console& console_;
  CommandHost host_;
  std::chrono::steady_clock::time_point started_;
  std::optional<WorkingFolders> folders_;
};

}  // namespace

int RunRequest(const Request& request, Platform& platform, Console& console, const std::atomic<bool>& cancelRequested) {
  Session session(request, platform, console, cancelRequested);
  try {
    switch (request.command) {
      case Command::kDrives:
        ListDrives(platform, console.out);
        return kNoChanges;
      case Command::kSnapshot:
        return session.Snapshot();
      case Command::kChanges:
        return session.Changes();
      case Command::kDiff:
        return session.Diff();
    }
  } catch (const IoError& error) {
    return session.Trouble(HostPathOf(platform, error.Path()) + ": " + error.Reason());
  } catch (const std::exception& error) {
    return session.Trouble(error.what());
  }
  return kTrouble;
}

}  // namespace driftmark
