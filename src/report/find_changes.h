#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"
#include "report/change_counts.h"
#include "report/change_sink.h"
#include "scan/scan_host.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

struct ChangeOptions {
  bool wantNew = true, wantModified = true, wantDeleted = true;
};

struct FindChangesJob {
  std::string drivePath;     // "C:\"
  std::string reportDir;     // the Reports folder, made when missing
  std::string snapshotPath;  // the snapshot compared against
  std::string snapshotName;  // as the title of the report quotes it
  ChangeOptions options = {};
  // Compares even where the snapshot's record names another file system than the drive's.
  bool anyFileSystem = false;
  // Today's rules: what they or the snapshot's recorded rules leave out is not compared.
  IgnoreRules rules = {};
  // Told of each entry as the comparison finds it, beside the report; none when null.
  ChangeSink* sink = nullptr;
  // Compares through an index of the whole drive, as for a snapshot whose order is not the
  // walk's, even where the two could be read side by side: the same report in more memory,
  // kept so that each way can be checked against the other.
  bool byIndex = false;
  // The fingerprint of the key whose signature of the snapshot was verified before, which the
  // report's closing part names; empty where none was checked.
  std::string signedBy = {};
};

struct FindChangesOutcome : ChangesWritten {
  std::string reportPath;
};

// Compares the drive with a snapshot and writes a report of what is new, modified and
// deleted into reportDir: the header first, then, with new files wanted, a walk of the drive
// with the snapshot read beside it (progress 0 to 50 %, by the drive's used bytes), keeping
// what the snapshot does not match (SnapshotComparison), then the rest of the snapshot read
// line by line (progress by the position in it), then the sections of the wanted options.
// Memory holds what changed, but where the snapshot leaves the walk's order. Escape or the
// stop request during the walk or the reading cancels the pass and leaves no report, with the
// stop request set; it is cleared at the start and left as it is at the end of a pass that
// was not cancelled. A file whose existence cannot be told (a folder that cannot be entered,
// or one where another file system is mounted now) is reported neither as modified nor as
// deleted; nor is a file of a folder whose listing failed in the walk reported as new or
// deleted, nor an entry that the snapshot lacks where its record says it could not read a
// folder fully reported as new; nor is a file whose bytes could not be compared with its
// digest, and that nothing else shows changed, reported as modified. Such folders and files,
// with the reasons, close the report ("Folders Not Read Fully", "Folders Not Checked"). What
// today's rules or those recorded with the snapshot leave out is neither walked nor compared,
// and the rules close the report ("Ignore Rules").
// A snapshot with a record beside it is compared only once the record shows that the
// snapshot holds the bytes it was written with, and (unless job.anyFileSystem) that the drive
// holds the file system it was taken of.
// The report is written where no listing shows it, flushed to disk and named only once whole
// (not at all when cancelled), never in the place of another file: where the dated name
// is taken, it gets the first free of "<name> (2).txt", "<name> (3).txt", ...
// Throws IoError naming the file and the reason when the report cannot be written, or the
// snapshot cannot be opened or read, its record cannot be read or does not match it, it was
// taken of another file system, it is not one of this drive (its third line, or an entry
// whose path lies off the drive: the line's number is named), holds a line longer than any
// snapshot does, or was cut short in a line; the report begun is left unnamed and gone then.
FindChangesOutcome FindChanges(Platform& platform, ScanHost& host, const FindChangesJob& job);

// The same pass into a report that the caller opened (a file of its choice, standard output),
// its title dated today; job.reportDir is not used. Leaves the stop request, the status and
// the progress as the pass left them, and the report as written so far when it throws.
ChangesWritten WriteChangesReport(Platform& platform, ScanHost& host, const FindChangesJob& job,
                                  const LocalTime& today, TextWriter& report);

}  // namespace driftmark
