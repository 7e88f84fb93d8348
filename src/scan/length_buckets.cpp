/*
 * Files each path into a table chosen by its length, so Add, Find and Remove each go to one table
 * alone. Sorting waits for a listing: AppendRefs collects a bucket's handles and InNameOrder
 * arranges them, afresh on each call, until Gather stores one order for bucket 1 to serve.
 * Gathered references still point into the bucket that took the path, so buckets_ goes on holding
 * the bytes, and Add and Remove must come before Gather.
 */
#include "scan/length_buckets.h"

#include <algorithm>

#include "platform/name_order.h"

namespace driftmark {

LengthBuckets::LengthBuckets() : buckets_(kBucketCount + 1) {}

// An empty path goes to bucket 1 and one of 450 bytes to bucket 300, so the result never reaches
// the unused index 0.
int LengthBuckets::BucketOf(std::string_view path) {
  return static_cast<int>(std::clamp<std::size_t>(path.size(), 1, kBucketCount));
}

bool LengthBuckets::Add(std::string_view path, std::string_view carried) {
  return buckets_[BucketOf(path)].Insert(path, carried);
}

std::optional<std::string_view> LengthBuckets::Find(std::string_view path) const {
  return buckets_[BucketOf(path)].Find(path);
}

void LengthBuckets::Remove(std::string_view path) { buckets_[BucketOf(path)].Erase(path); }

// Each bucket's table goes as soon as its entries are listed: only the paths themselves, a
// reference each and the sort keys are held while the remaining paths are sorted.
void LengthBuckets::Gather() {
  if (isGathered_) return;
  std::size_t total = 0;
  for (const PathTable& bucket : buckets_) total += bucket.Size();
  std::vector<PathRef> refs;
  refs.reserve(total);
  for (int bucket = 1; bucket <= kBucketCount; ++bucket) {
    // The handles are taken before the index is dropped; each keeps its bucket number, by which
    // View finds the path later.
    AppendRefs(bucket, refs);
    buckets_[bucket].DropIndex();
  }
  gathered_ = InNameOrder(std::move(refs));
  isGathered_ = true;
}

std::size_t LengthBuckets::Count(int bucket) const {
  if (isGathered_ && bucket == 1) return gathered_.size();
  return buckets_[bucket].Size();
}

void LengthBuckets::ForEachEntry(int bucket, const std::function<void(std::string_view path)>& visit) const {
  ForEachCarrying(bucket, [&](std::string_view path, std::string_view) { visit(path); });
}

void LengthBuckets::ForEachCarrying(
    int bucket, const std::function<void(std::string_view path, std::string_view carried)>& visit) const {
  if (isGathered_ && bucket == 1) {
    for (const PathRef& ref : gathered_) visit(View(ref), Carried(ref));
    return;
  }
  std::vector<PathRef> refs;
  AppendRefs(bucket, refs);
  for (const PathRef& ref : InNameOrder(std::move(refs))) visit(View(ref), Carried(ref));
}

std::vector<std::string> LengthBuckets::Entries(int bucket) const {
  std::vector<std::string> entries;
  ForEachEntry(bucket, [&](std::string_view path) { entries.emplace_back(path); });
  return entries;
}

void LengthBuckets::AppendRefs(int bucket, std::vector<PathRef>& refs) const {
  for (PathTable::Handle handle : buckets_[bucket].Handles())
    refs.push_back({static_cast<std::uint16_t>(bucket), handle});
}

std::vector<LengthBuckets::PathRef> LengthBuckets::InNameOrder(std::vector<PathRef> refs) const {
  // NameOrder gives positions, not references: an order of 2, 0, 1 copies refs[2], refs[0],
  // refs[1].
  std::vector<std::size_t> order = NameOrder(refs.size(), [&](std::size_t i) { return View(refs[i]); });
  std::vector<PathRef> ordered;
  ordered.reserve(refs.size());
  for (std::size_t index : order) ordered.push_back(refs[index]);
  return ordered;
}

}  // namespace driftmark
