/*
 * Fills the drive list once, at construction, with both folders as fixed drives, tree first.
 */
#include "bench_platform.h"

namespace driftmark::bench {

BenchPlatform::BenchPlatform(const std::string& treeFolder, const std::string& workFolder)
    : drives_{{kTreeLetter, DriveKind::kFixed, treeFolder, "bench"}, {kWorkLetter, DriveKind::kFixed, workFolder, "bench"}} {}

}  // namespace driftmark::bench
