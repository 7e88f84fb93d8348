#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive.h"

namespace driftmark {

// The letter table's name in the working folder, beside Snapshots and Reports.
inline constexpr const char* kLetterTableName = "Drive Letters.txt";

// Today's letters: C: for the root file system, D:, E:, ... for the others in the order given
// (that of their mount points), up to Z:; the rest get none.
std::vector<Drive> TodaysLetters(std::vector<Drive> mounted);

struct LetterAssignment {
  std::vector<Drive> drives;              // in letter order
  std::optional<std::string> tableText;   // the table to record; none when it must be left alone
  std::string damage;                     // why the recorded table was not used, or empty
  // One line for each set of drives that carry one UUID, as a disk and its block copy do.
  std::vector<std::string> notes;
};

// Every letter that a drive other than C: may have.
inline constexpr const char* kDriveLetters = "DEFGHIJKLMNOPQRSTUVWXYZ";

// Letters that stay with their file systems (docs/drive-letters.md). From the recorded letter
// table's text (none on a first start), the drives mounted now in today's order, the time now
// (seconds since 1970, UTC), and the letters that name files of the program's own (snapshots,
// reports, saved rules): C: is the root file system; a file system that the table knows keeps
// its letter; one away whose letter names no such file is forgotten, as nothing of its own
// needs the letter; a new one takes the lowest letter from D: that the table does not hold,
// else the letter of the file system seen least recently that is not mounted now. A drive
// with a UUID is known by its UUID alone, unless another drive mounted now carries it
// too: then only by the source and mount point its record names. On a first start the
// letters are today's. A damaged table gives today's letters, and is left as it is.
LetterAssignment AssignDriveLetters(const std::optional<std::string>& recordedTable,
                                    const std::vector<Drive>& mounted, std::int64_t now,
                                    std::string_view lettersWithFiles = kDriveLetters);

}  // namespace driftmark
