#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "snapshot/deep_record.h"
#include "snapshot/ignore_rules.h"

namespace driftmark {

// The file of a drive's saved rules in the program's data folder: "Ignore Rules D.txt".
std::string DriveRulesPath(Platform& platform, const std::string& drivePath);

// The rules saved for the drive (none where no file is), read as IgnoreRules::AddText reads
// them. Throws IoError naming the file, and the line, where it cannot be read or holds a line
// that is no pattern: a walk without the rules its user wrote would report what they leave out.
IgnoreRules SavedDriveRules(Platform& platform, const std::string& drivePath);

// Writes the drive's rules whole, in the place of the old file (none at all where there is no
// rule). Throws IoError naming the file.
void SaveDriveRules(Platform& platform, const std::string& drivePath, const IgnoreRules& rules);

// The file of the drive's deep record setting in the program's data folder:
// "Deep Record D.txt", of one line: "deep", or "deep sha256" or "deep xxh3-128" for a digest
// of each file's bytes too. No file: the drive's snapshots have no deep record.
std::string DeepSettingPath(Platform& platform, const std::string& drivePath);

// What the drive's snapshots record beside them. Throws IoError naming the file where it
// cannot be read or its line is none of those: a snapshot without the record asked for would
// leave changes unseen.
DeepRequest SavedDeepRequest(Platform& platform, const std::string& drivePath);

// Writes the setting whole (removes it where nothing deep is asked). Throws IoError naming the file.
void SaveDeepRequest(Platform& platform, const std::string& drivePath, const DeepRequest& request);

// The file of the drive's signing key setting in the program's data folder:
// "Signing Key D.txt", of one line: the host path of the public key whose signature a
// snapshot of the drive must bear to be compared. No file: snapshots are compared unsigned.
std::string KeySettingPath(Platform& platform, const std::string& drivePath);
// The public key's host path; empty where none is set. Throws IoError naming the file where
// it cannot be read.
std::string SavedKeyPath(Platform& platform, const std::string& drivePath);
// Writes the setting whole (removes it for an empty path). Throws IoError naming the file.
void SaveKeyPath(const std::string& drivePath, Platform& platform, const std::string& keyPath);

// The rules that leave out the program's own files, where its data folder lies on the drive:
// its Snapshots and Reports, the letter table and the files of rules and settings. A snapshot or report
// just written, or the table rewritten at each start, must never show up as a change. The
// rest of the folder stays: a copy of the program that keeps its data beside itself may lie
// among its user's files. None where the data folder lies elsewhere or cannot be told.
IgnoreRules DataFolderRules(Platform& platform, const std::string& drivePath);

// Moves the files of rules and settings that earlier versions saved beside the data folder,
// its name run into theirs ("...\\driftmarkIgnore Rules D.txt"), into it, so that none of
// what they hold is lost; one where the data folder holds its file already is left and no
// longer read. Returns a line for the user about each, naming both by their host paths.
// Throws IoError naming a file that cannot be moved.
std::vector<std::string> MoveMisplacedDriveFiles(Platform& platform);

// The rules in force for a walk of the drive: the data folder's, then, unless savedLeftOut,
// the saved ones. Throws as SavedDriveRules.
IgnoreRules DriveRules(Platform& platform, const std::string& drivePath, bool savedLeftOut = false);

}  // namespace driftmark
