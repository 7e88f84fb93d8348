#include "cli/commands.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

#include "cli/command_error.h"
#include "cli/command_host.h"
#include "cli/drive_argument.h"
#include "cli/drive_list.h"
#include "cli/host_paths.h"
#include "cli/kept_files.h"
#include "cli/report_output.h"
#include "cli/run_summary.h"
#include "cli/signing_keys.h"
#include "cli/terminal_text.h"
#include "platform/drive_letters.h"
#include "platform/io_error.h"
#include "platform/program_path.h"
#include "platform/stop_signals.h"
#include "platform/whole_file.h"
#include "report/find_changes.h"
#include "report/snapshot_diff.h"
#include "report/working_folders.h"
#include "scan/snapshot_walk.h"
#include "snapshot/snapshot_head.h"
#include "snapshot/drive_rules.h"
#include "snapshot/deep_record.h"
#include "snapshot/snapshot_record_file.h"
#include "snapshot/snapshot_selection.h"
#include "snapshot/snapshot_signature.h"

namespace driftmark {
namespace {

// A file of patterns of a few dozen lines: anything much larger is none.
constexpr std::size_t kMaxRulesFileBytes = 1 << 20;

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
    Drive drive = DriveToScan();
    // The key and its passphrase before the walk: a wrong one must leave nothing written.
    std::optional<SigningKey> key;
    if (!request_.sign.empty()) key = PrivateKeyOf({.key = request_.sign, .passphraseFile = request_.passphraseFile});
    std::string snapshotDir = request_.dir.empty() ? Folders().snapshotDir : FolderNamed(request_.dir);
    ClaimOutputs({}, &drive);
    SnapshotOutcome outcome =
        TakeSnapshot(platform_, host_, drive.Root(), snapshotDir, RulesToApply(drive), DeepRequested());
    if (outcome.counts.cancelled || ReceivedStopSignal() != 0)
      return Cancelled("snapshot", outcome.path.empty()
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{RecordPathOf(outcome.path),
                                                                  DeepRecordPathOf(outcome.path), outcome.path});
    if (key) Sign(outcome.path, *key);
    std::int64_t notRead = static_cast<std::int64_t>(outcome.counts.unreadFolders.size());
    std::string metricsProblem =
        MetricsProblem([&] { WriteMetrics("snapshot", drive.letter, {}, outcome.counts, notRead); });
    WarnOfUnreadFolders(outcome.counts);
    if (outcome.contentsNotRead > 0)
      console_.err << "driftmark-cli: " << outcome.contentsNotRead
                   << " files could not be read whole for their digests; the deep record names each with the reason: "
                   << HostPathOf(platform_, DeepRecordPathOf(outcome.path)) << '\n';
    KeepNewest(outcome.path, "Snap Of ", drive.letter, true);
    console_.out << PrintedPath(HostPathOf(platform_, outcome.path)) << '\n';
    if (!metricsProblem.empty()) return Trouble(metricsProblem + "; the snapshot is whole");
    // A snapshot that lacks what it could not read is no whole baseline: a script must see it.
    return notRead > 0 || outcome.contentsNotRead > 0 ? kNotAllChecked : kNoChanges;
  }

  int Changes() {
    Drive drive = DriveToScan();
    std::optional<SigningKey> key = KeyToVerify();
    std::string snapshot = SnapshotToCompare(drive);
    // A file named that is no snapshot, or one of another drive, is told as what it is.
    if (std::string root = SnapshotDriveOf(platform_, snapshot); root != drive.Root())
      throw IoError(snapshot, "a snapshot of " + platform_.DriveRootText(root) + ", not of " +
                                  platform_.DriveRootText(drive.Root()));
    ClaimOutputs({snapshot}, &drive);
    FindChangesJob job{.drivePath = drive.Root(),
                       .reportDir = ReportDir(),
                       .snapshotPath = snapshot,
                       .snapshotName = NameOf(snapshot),
                       .options = Options(),
                       .anyFileSystem = request_.anyFileSystem,
                       .rules = RulesToApply(drive)};
    job.signedBy = Verified({snapshot}, key);
    WarnOfOtherFileSystem(job.snapshotPath);
    auto writeInto = [&](TextWriter& into) { return WriteChangesReport(platform_, host_, job, platform_.Now(), into); };
    if (request_.events)
      return Conclude("changes", drive.letter, WriteEventsAsAsked(request_.output, platform_, console_.out,
                                                                  [&](ChangeSink& sink, TextWriter& into) {
                                                                    job.sink = &sink;
                                                                    return writeInto(into);
                                                                  }));
    ReportWritten report = WriteReportAsAsked(
        request_.output, platform_, host_, console_.out,
        [&] {
          FindChangesOutcome outcome = FindChanges(platform_, host_, job);
          return ReportWritten{outcome, outcome.reportPath};
        },
        writeInto);
    return Conclude("changes", drive.letter, report);
  }

  int Diff() {
    std::optional<SigningKey> key = KeyToVerify();
    SnapshotDiffJob job{.oldPath = ProgramPathOf(platform_, request_.oldSnapshot),
                        .newPath = ProgramPathOf(platform_, request_.newSnapshot),
                        .reportDir = "",  // set below where the report goes to the Reports folder
                        .options = Options(),
                        .anyFileSystem = request_.anyFileSystem};
    // A file named that is no snapshot is told as what it is; the pair's drives are compared
    // as the report is made.
    for (const std::string* path : {&job.oldPath, &job.newPath}) SnapshotDriveOf(platform_, *path);
    ClaimOutputs({job.oldPath, job.newPath}, nullptr);
    job.signedBy = Verified({job.oldPath, job.newPath}, key);
    std::string drivePath;
    auto writeInto = [&](TextWriter& into) {
      SnapshotDiffOutcome outcome = WriteDiffReport(platform_, host_, job, into);
      drivePath = outcome.drivePath;
      return ChangesWritten(outcome);
    };
    if (request_.events) {
      ReportWritten events = WriteEventsAsAsked(request_.output, platform_, console_.out,
                                                [&](ChangeSink& sink, TextWriter& into) {
                                                  job.sink = &sink;
                                                  return writeInto(into);
                                                });
      return Conclude("diff", drivePath[0], events);
    }
    ReportWritten report = WriteReportAsAsked(
        request_.output, platform_, host_, console_.out,
        [&] {
          job.reportDir = ReportDir();
          SnapshotDiffOutcome outcome = DiffSnapshots(platform_, host_, job);
          drivePath = outcome.drivePath;
          return ReportWritten{outcome, outcome.reportPath};
        },
        writeInto);
    return Conclude("diff", drivePath[0], report);
  }

  int KeyNew() {
    MakeKeyPair({.key = request_.keyFile, .passphraseFile = request_.passphraseFile});
    // The fingerprint, which a central monitor or a second copy of the public key is checked by.
    console_.out << PublicKeyFile(request_.keyFile + ".pub").Fingerprint() << '\n';
    return kNoChanges;
  }

  // Ends the command with a message on standard error and the exit status for trouble.
  int Trouble(const std::string& message) {
    host_.Erase();
    console_.err << kProgramName << ": " << TerminalSafe(message) << '\n';
    return kTrouble;
  }

 private:
  // The data folder's rule and the drive's saved rules (unless --no-rules), then those of the
  // command line; first what an earlier version saved beside the data folder goes into it.
  IgnoreRules RulesToApply(const Drive& drive) {
    for (const std::string& note : MoveMisplacedDriveFiles(platform_))
      console_.err << kProgramName << ": " << TerminalSafe(note) << '\n';
    IgnoreRules rules = DriveRules(platform_, drive.Root(), request_.noRules);
    try {
      for (const std::string& pattern : request_.excludes) rules.Add(pattern);
    } catch (const std::invalid_argument& error) {
      throw CommandError(std::string("--exclude: ") + error.what());
    }
    if (request_.excludeFrom.empty()) return rules;
    std::optional<std::string> text = ReadFileWhole(request_.excludeFrom, kMaxRulesFileBytes);
    if (!text) throw CommandError(request_.excludeFrom + ": no such file of patterns");
    try {
      rules.AddText(*text);
    } catch (const std::invalid_argument& error) {
      throw CommandError(request_.excludeFrom + ": " + error.what());
    }
    return rules;
  }

  // --verify: the public key, read before anything is walked.
  std::optional<SigningKey> KeyToVerify() const {
    if (request_.verify.empty()) return std::nullopt;
    return PublicKeyFile(request_.verify);
  }

  // The key's fingerprint once each snapshot's signature by it holds; empty without a key.
  // Throws IoError naming the file and why one does not.
  std::string Verified(const std::vector<std::string>& snapshots, const std::optional<SigningKey>& key) {
    if (!key) return "";
    for (const std::string& snapshot : snapshots) VerifySnapshot(platform_, snapshot, *key);
    fingerprint_ = key->Fingerprint();
    return fingerprint_;
  }

  // A snapshot that cannot be signed stays, as a baseline that no check with --verify takes.
  void Sign(const std::string& snapshotPath, const SigningKey& key) {
    try {
      SignSnapshot(platform_, snapshotPath, key);
    } catch (const IoError& error) {
      throw IoError(error.Path(), error.Reason() + "; the snapshot " + HostPathOf(platform_, snapshotPath) +
                                      " is whole, but not signed");
    }
    fingerprint_ = key.Fingerprint();
  }

  ChangeOptions Options() const {
    bool any = request_.wantNew || request_.wantModified || request_.wantDeleted;
    return {!any || request_.wantNew, !any || request_.wantModified, !any || request_.wantDeleted};
  }

  // The drive that the command names, by a letter that is no guess, answering as listed.
  DeepRequest DeepRequested() const {
    DeepRequest deep{request_.deep};
    if (request_.contents) deep.contents = DigestKindOf(request_.digest == "xxh3" ? "xxh3-128" : request_.digest);
    return deep;
  }

  Drive DriveToScan() {
    Drive drive = DriveNamed(platform_, request_.drive, console_.err);
    RequireAnswer(platform_, drive);
    return drive;
  }

  // Where the window keeps its files: asked for only when needed, as an installed copy makes
  // its data folder when asked. What killed runs left unfinished there goes then, as at the
  // window's start: a timer's runs may be the only starts that the folders see.
  const WorkingFolders& Folders() {
    if (!folders_) {
      folders_ = WorkingFoldersIn(platform_.WorkingFolder());
      for (const std::string* folder : {&folders_->snapshotDir, &folders_->reportDir})
        platform_.RemoveUnfinishedFiles(*folder);
    }
    return *folders_;
  }

  // The folder of --dir, which stands in for Snapshots or Reports, leftovers and all.
  std::string FolderNamed(const std::string& hostPath) {
    std::string folder = WithTrailingSeparator(ProgramPathOf(platform_, hostPath));
    platform_.RemoveUnfinishedFiles(folder);
    return folder;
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
    SnapshotList list = ListDriveSnapshots(platform_, folder, drive.Root());
    const std::string& newest = list.newest;
    if (newest.empty() && !list.ofOtherFileSystems.empty())
      throw CommandError("no snapshot of " + std::string(1, drive.letter) + ": in " + HostPathOf(platform_, folder) +
                         " was taken of the file system there now, " + IdentityOfDrive(platform_, drive.Root()).Description() +
                         "; " + std::to_string(list.ofOtherFileSystems.size()) +
                         " of another file system that had the letter before, such as " +
                         list.ofOtherFileSystems.front() + ", can be named with --snapshot and --any-file-system");
    if (newest.empty())
      throw CommandError("no snapshot of " + std::string(1, drive.letter) + ": in " + HostPathOf(platform_, folder) +
                         "; take one with: " + kProgramName + " snapshot " + drive.letter + ":");
    return folder + newest;
  }

  // The files named for the results: -o or --metrics naming a file of the program's own that
  // the run reads, by any path (a link, a bind mount), would put the result in its place, as
  // would the two naming one file. The metrics file is made now, so that a link, FIFO, device
  // or folder of its name is refused before anything is walked; it is named once written.
  void ClaimOutputs(const std::vector<std::string>& snapshots, const Drive* scanned) {
    bool toFile = !request_.output.empty() && request_.output != "-";
    std::string output = toFile ? ProgramPathOf(platform_, request_.output) : "";
    std::string metrics = request_.metrics.empty() ? "" : ProgramPathOf(platform_, request_.metrics);
    if (!toFile && metrics.empty()) return;
    for (const FileRead& read : FilesRead(snapshots, scanned)) {
      if (toFile && NameOneFile(platform_, output, read.path))
        throw CommandError(request_.output + ": the report would be written over " + read.what +
                           (read.ofSnapshot ? " it is made from" : ""));
      if (!metrics.empty() && NameOneFile(platform_, metrics, read.path))
        throw CommandError(request_.metrics + ": the metrics would be written over " + read.what +
                           (read.ofSnapshot ? " the report is made from" : ""));
    }
    if (metrics.empty()) return;
    if (toFile && NameOneFile(platform_, metrics, output))
      throw CommandError(request_.metrics + ": the metrics would be written over the report");
    ReportPlace place = ChosenPlace(platform_, request_.metrics);
    metricsFile_ = platform_.CreateNewFile(place);
  }

  // A file of the program's own that the run reads: a program path, and what it is.
  struct FileRead {
    std::string path;
    std::string what;
    bool ofSnapshot = false;  // one of the snapshots, or beside it
  };

  // Each snapshot with its record and deep record, the letter table and, where a drive is
  // scanned, its saved rules.
  std::vector<FileRead> FilesRead(const std::vector<std::string>& snapshots, const Drive* scanned) {
    std::vector<FileRead> files;
    for (const std::string& snapshot : snapshots) {
      files.push_back({snapshot, "a snapshot", true});
      files.push_back({RecordPathOf(snapshot), "the record of a snapshot", true});
      files.push_back({DeepRecordPathOf(snapshot), "the deep record of a snapshot", true});
      files.push_back({SignaturePathOf(snapshot), "the signature of a snapshot", true});
    }
    std::string letterTable = WithTrailingSeparator(platform_.WorkingFolder()) + kLetterTableName;
    files.push_back({letterTable, "the table of drive letters"});
    if (scanned) files.push_back({DriveRulesPath(platform_, scanned->Root()), "the drive's saved rules"});
    return files;
  }

  // A cancelled command's file, where it was named, is removed; one that could not be is no
  // "no ... written": the message names it and why it stayed.
  // Removes what was written (a snapshot goes with its record) before saying so.
  int Cancelled(const std::string& kind, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      Result<void> removed = path.empty() ? Result<void>() : platform_.DeleteFile(path);
      if (!removed && !removed.Error().Missing())
        return Trouble("cancelled, but the " + kind + " written cannot be removed: " + HostPathOf(platform_, path) +
                       ": " + std::strerror(removed.Error().number));
    }
    return Trouble("cancelled: no " + kind + " written");
  }

  // After a report: its path or the JSON line on standard output, the metrics, and the exit
  // status. A cancelled report, which holds its header only, is not left behind; nor is one
  // finished after a stop signal came, where no scan was left to cancel (the sections).
  int Conclude(const std::string& command, char driveLetter, const ReportWritten& report) {
    if (report.cancelled || ReceivedStopSignal() != 0) return Cancelled("report", {report.path});
    std::string metricsProblem = MetricsProblem([&] { WriteMetrics(command, driveLetter, report); });
    if (report.walked) WarnOfUnreadFolders(*report.walked);
    WarnOfFoldersNotChecked(report);
    if (request_.output.empty() && !report.path.empty()) KeepNewest(report.path, "Changes Of ", driveLetter, false);
    std::string path = report.path.empty() ? "" : HostPathOf(platform_, report.path);
    if (request_.json)
      console_.out << JsonSummary(path, report.counts, report.FoldersNotChecked(), fingerprint_) << '\n';
    else if (!path.empty()) console_.out << PrintedPath(path) << '\n';
    console_.out.flush();
    if (!metricsProblem.empty())
      return Trouble(metricsProblem + (path.empty() ? "" : "; the report is whole"));
    if (report.FoldersNotChecked() > 0) return kNotAllChecked;
    return report.counts.Any() ? kChangesFound : kNoChanges;
  }

  // --keep: the newest of the drive's snapshots or reports beside the one just written stay.
  void KeepNewest(const std::string& written, const std::string& prefix, char driveLetter, bool snapshots) {
    if (request_.keep == 0) return;
    KeptFiles kept{FolderOf(written), prefix, driveLetter, request_.keep, NameOf(written), snapshots};
    RemoveAllButNewest(platform_, kept, console_.err);
  }

  // Where the drive holds another file system than the snapshot was taken of, and the user
  // asked to compare anyway: said once, before the walk.
  void WarnOfOtherFileSystem(const std::string& snapshotPath) {
    if (!request_.anyFileSystem) return;
    std::optional<SnapshotRecord> record = LoadSnapshotRecord(platform_, snapshotPath);
    if (!record) return;
    try {
      CheckSameFileSystem(platform_, snapshotPath, *record);
    } catch (const IoError& error) {
      console_.err << kProgramName << ": comparing anyway: " << TerminalSafe(HostPathOf(platform_, error.Path()))
                   << ": " << TerminalSafe(error.Reason()) << '\n';
    }
  }

  // What the report names as not checked is said where a script's log keeps it too, with
  // their number, since the exit status alone tells only that there are some.
  void WarnOfFoldersNotChecked(const ChangesWritten& report) {
    for (const FolderNotChecked& folder : report.notChecked)
      console_.err << kProgramName << ": not checked: " << TerminalSafe(HostPathOf(platform_, folder.path)) << ": "
                   << folder.reason << '\n';
    std::size_t count = report.FoldersNotChecked();
    if (count > 0)
      console_.err << kProgramName << ": " << count << (count == 1 ? " folder" : " folders")
                   << " could not be checked: the report names them\n";
  }

  // A folder whose listing failed is said where a script's log keeps it, not only in the file:
  // the snapshot lacks what the listing did not give, and the report counts its files neither
  // new nor deleted.
  void WarnOfUnreadFolders(const WalkCounts& walked) {
    for (const UnreadFolder& folder : walked.unreadFolders)
      console_.err << kProgramName << ": not read fully: " << TerminalSafe(HostPathOf(platform_, folder.path)) << ": "
                   << std::strerror(folder.error.number) << '\n';
  }

  // The metrics are written once the snapshot or report is whole, which stays where they
  // cannot be (a full disk): it is printed as ever, and the run ends in trouble, naming the
  // metrics file and why. Empty where they were written.
  std::string MetricsProblem(const std::function<void()>& writeMetrics) {
    try {
      writeMetrics();
      return "";
    } catch (const IoError& error) {
      return HostPathOf(platform_, error.Path()) + ": the metrics cannot be written: " + error.Reason();
    }
  }

  void WriteMetrics(const std::string& command, char driveLetter, const ChangesWritten& written) {
    WriteMetrics(command, driveLetter, written.counts, written.walked, written.FoldersNotChecked());
  }

  void WriteMetrics(const std::string& command, char driveLetter, const ChangeCounts& counts,
                    std::optional<WalkCounts> walked, std::optional<std::int64_t> foldersNotChecked) {
    host_.Erase();
    if (request_.metrics.empty()) return;
    RunSummary summary{command, std::string(1, driveLetter) + ":", "", counts, std::move(walked), foldersNotChecked};
    summary.signedBy = fingerprint_;
    for (const Drive& drive : platform_.Drives())
      if (drive.letter == driveLetter) summary.mountPoint = drive.mountPoint;
    summary.durationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    summary.endedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    metricsFile_->Write(MetricsText(summary));
    metricsFile_->Close();
  }

  const Request& request_;
  Platform& platform_;
  Console& console_;
  CommandHost host_;
  std::chrono::steady_clock::time_point started_;
  std::optional<WorkingFolders> folders_;
  std::unique_ptr<NewFile> metricsFile_;  // made before the scan (ClaimOutputs)
  std::string fingerprint_;  // of the key that signed the snapshot, or whose signature held
};

}  // namespace

int RunRequest(const Request& request, Platform& platform, Console& console, const std::atomic<bool>& cancelRequested) {
  Session session(request, platform, console, cancelRequested);
  try {
    switch (request.command) {
      case Command::kDrives:
        // Guessed letters are not listed: a script would take them for the disks' own, and the
        // list is what a user reads to learn them.
        RequireRecordedLetters(platform, console.err);
        ListDrives(platform, console.out);
        return kNoChanges;
      case Command::kSnapshot:
        return session.Snapshot();
      case Command::kChanges:
        return session.Changes();
      case Command::kDiff:
        return session.Diff();
      case Command::kKeyNew:
        return session.KeyNew();
    }
  } catch (const IoError& error) {
    return session.Trouble(HostPathOf(platform, error.Path()) + ": " + error.Reason());
  } catch (const std::exception& error) {
    return session.Trouble(error.what());
  }
  return kTrouble;
}

}  // namespace driftmark
