#pragma once

#include <string>
#include <vector>

#include "change_set.h"

namespace driftmark::bench {

// The entries of a report's three sections: the path lines (those that start with the drive
// root; detail lines start with 20 blanks), folders ending with a backslash.
ExpectedEntries ReadReportEntries(const std::string& hostPath, const std::string& driveRoot);

// Empty when the report lists exactly the expected entries; otherwise what differs, with a
// few examples of each difference.
std::string CompareEntries(ExpectedEntries expected, ExpectedEntries found);

}  // namespace driftmark::bench
