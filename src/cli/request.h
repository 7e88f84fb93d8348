#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace driftmark {

enum class Command { kDrives, kSnapshot, kChanges, kDiff, kKeyNew };

// What the command line asks for, as parsed.
struct Request {
  Command command = Command::kDrives;
  std::string drive;        // snapshot, changes: a letter or a path on the drive
  std::string snapshot;     // changes: a snapshot file, or a folder whose newest one of the drive
  std::string oldSnapshot;  // diff
  std::string newSnapshot;  // diff
  bool wantNew = false;     // none of the three given: all three wanted
  bool wantModified = false;
  bool wantDeleted = false;
  std::string dir;      // the folder to write the snapshot or report into
  std::string output;   // the report's file instead, or "-" for standard output
  bool json = false;    // one JSON line on standard output instead of the report's path
  bool events = false;  // --format ndjson: a line of JSON per change instead of the report
  std::string metrics;  // a file to write the run's metrics into
  bool quiet = false;   // no progress line
  std::size_t keep = 0;  // snapshot, changes: the drive's files to keep in the folder written into; 0 all
  bool anyFileSystem = false;  // changes, diff: compare even with another file system's snapshot
  std::vector<std::string> excludes;  // snapshot, changes: patterns of rules for this run
  std::string excludeFrom;            // snapshot, changes: a file of such patterns
  bool noRules = false;               // snapshot, changes: the drive's saved rules left out
  bool deep = false;                  // snapshot: a deep record of every file beside it
  bool contents = false;              // snapshot: with deep, a digest of each regular file's bytes
  std::string digest = "sha256";      // snapshot: the digest's kind, by its name (DigestName)
  std::string keyFile;                // key new: the private key's file, FILE.pub the public one's
  std::string sign;                   // snapshot: the private key's file to sign it with
  std::string verify;                 // changes, diff: the public key's file that must have signed
  std::string passphraseFile;         // key new, snapshot: a file whose first line is the passphrase
};

// The exit statuses, as diff and cmp have them.
// kNotAllChecked: the report was written, but names folders it could not check; whatever else
// it lists, it is no proof that nothing changed. Of a snapshot: it was written, but lacks
// folders it could not read, or digests of files it could not read.
enum ExitStatus { kNoChanges = 0, kChangesFound = 1, kTrouble = 2, kNotAllChecked = 3 };

}  // namespace driftmark
