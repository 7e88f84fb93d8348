#pragma once

#include <cstdint>
#include <vector>

#include "report/report_index.h"

namespace driftmark {

// A deleted file and a new file of a report that are likely one file, moved or renamed: they
// have the same size, last-write time and creation time, and either the same name in another
// folder or another name in the same folder.
struct LikelyMove {
  std::uint64_t deleted;  // the entries, as indexes of ReportIndex::entries
  std::uint64_t added;
  bool renamed;  // another name in the same folder; the same name in another folder otherwise
};

// Each pair where neither file has another candidate: where more than one fits, none is
// paired, as a guess between them would be as likely wrong as right. In the order of the
// deleted entries.
std::vector<LikelyMove> FindLikelyMoves(const ReportIndex& index);

}  // namespace driftmark
