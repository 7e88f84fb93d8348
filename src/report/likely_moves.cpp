#include "report/likely_moves.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <tuple>

namespace driftmark {
namespace {

// A file of the new or the deleted section whose values are known.
struct Candidate {
  std::uint64_t size;
  std::int64_t written;
  std::int64_t created;
  PathParts parts;
  std::uint64_t entry;
  bool added;
};

// How many files of the other section fit one, and the last one found.
struct Tally {
  std::uint32_t count = 0;
  std::uint32_t partner = 0;
};

// Only files whose values a file of the other section shares can pair: most changes of a
// large report have none, and are left out before their paths are compared.
std::vector<Candidate> WithCounterparts(std::vector<Candidate> candidates) {
  auto key = [](const Candidate& c) { return std::tie(c.size, c.written, c.created); };
  std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) { return key(a) < key(b); });
  std::vector<Candidate> kept;
  for (std::size_t begin = 0, end = 0; begin < candidates.size(); begin = end) {
    bool kinds[2] = {false, false};
    for (end = begin; end < candidates.size() && key(candidates[end]) == key(candidates[begin]); ++end)
      kinds[candidates[end].added] = true;
    if (kinds[0] && kinds[1]) kept.insert(kept.end(), candidates.begin() + static_cast<std::ptrdiff_t>(begin),
                  candidates.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.entry < b.entry; });
  return kept;
}

std::vector<Candidate> CandidatesOf(const ReportIndex& index) {
  std::vector<Candidate> candidates;
  for (std::uint64_t i = 0; i < index.entries.size(); ++i) {
    const ReportEntry& entry = index.entries[i];
    bool added = entry.kind == ChangeKind::kNew;
    const FileValues& values = added ? entry.after : entry.before;
    if (entry.folder || entry.kind == ChangeKind::kModified || !values.sizeKnown || values.written == kNoTime) continue;
    candidates.push_back({values.size, values.written, values.created, SplitPath(index.PathOf(entry)), i, added});
  }
  return WithCounterparts(std::move(candidates));
}

// Adds to each candidate's tally the files of the other section that share its values and
// the given part of its path: its name, or its folder. Sorting first keeps a folder of a
// hundred thousand empty files of one time from costing their square.
void CountFits(const std::vector<Candidate>& candidates, std::string_view PathParts::*part, std::vector<Tally>& tallies) {
  auto key = [&](std::uint32_t i) {
    const Candidate& c = candidates[i];
    return std::tie(c.size, c.written, c.created, c.parts.*part);
  };
  std::vector<std::uint32_t> order(candidates.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  for (std::size_t begin = 0, end = 0; begin < order.size(); begin = end) {
    std::uint32_t count[2] = {0, 0}, last[2] = {0, 0};
    for (end = begin; end < order.size() && key(order[end]) == key(order[begin]); ++end) {
      bool added = candidates[order[end]].added;
      ++count[added];
      last[added] = order[end];
    }
    for (std::size_t k = begin; k < end; ++k) {
      bool other = !candidates[order[k]].added;
      if (count[other] == 0) continue;
      tallies[order[k]].count += count[other];
      tallies[order[k]].partner = last[other];
    }
  }
}

}  // namespace

std::vector<LikelyMove> FindLikelyMoves(const ReportIndex& index) {
  std::vector<Candidate> candidates = CandidatesOf(index);
  std::vector<Tally> tallies(candidates.size());
  CountFits(candidates, &PathParts::name, tallies);
  CountFits(candidates, &PathParts::folder, tallies);
  std::vector<LikelyMove> moves;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].added || tallies[i].count != 1) continue;
    std::uint32_t partner = tallies[i].partner;
    if (tallies[partner].count != 1) continue;
    const Candidate& added = candidates[partner];
    moves.push_back({candidates[i].entry, added.entry, added.parts.folder == candidates[i].parts.folder});
  }
  return moves;
}

}  // namespace driftmark
