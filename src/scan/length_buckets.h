#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/path_table.h"

namespace driftmark {

// The drive's current folders and files for the new-file search: 300 buckets numbered 1 to
// 300 by the length of the path in bytes, bucket 300 taking every path of 300 bytes or more.
// Folder paths keep their trailing backslash. Paths match by their exact bytes, so two paths
// that differ only in case (two entries on a case-sensitive file system) are both kept.
// A bucket's entries are listed in name order: case-insensitive in the user's locale, ties
// broken by the exact bytes.
class LengthBuckets {
 public:
  static constexpr int kBucketCount = 300;

  LengthBuckets();

  // The bucket that holds a path of this length.
  static int BucketOf(std::string_view path);

  // Adds nothing when the path is present, and is false then. A path may carry bytes of its
  // own (a file's packed details), which Find gives back.
  bool Add(std::string_view path, std::string_view carried = {});
  // The bytes that a present path carries; null when the path is not present.
  std::optional<std::string_view> Find(std::string_view path) const;
  // Removes the path when present.
  void Remove(std::string_view path);

  // Moves the entries of buckets 2 to 300 into bucket 1, which then lists every remaining
  // path in one name order. The last step: Add and Remove belong before it.
  void Gather();

  // Buckets are numbered 1 to kBucketCount.
  std::size_t Count(int bucket) const;
  // The entries of a bucket in name order; bucket 1 after Gather lists all of them.
  void ForEachEntry(int bucket, const std::function<void(std::string_view path)>& visit) const;
  // The same, with the bytes that each path carries.
  void ForEachCarrying(int bucket,
                       const std::function<void(std::string_view path, std::string_view carried)>& visit) const;
  std::vector<std::string> Entries(int bucket) const;

 private:
  struct PathRef {
    std::uint16_t bucket;
    PathTable::Handle handle;
  };

  std::string_view View(const PathRef& ref) const { return buckets_[ref.bucket].View(ref.handle); }
  std::string_view Carried(const PathRef& ref) const { return buckets_[ref.bucket].Carried(ref.handle); }
  // The references of the given entries in name order.
  std::vector<PathRef> InNameOrder(std::vector<PathRef> refs) const;
  void AppendRefs(int bucket, std::vector<PathRef>& refs) const;

  std::vector<PathTable> buckets_;  // index 0 unused, so that bucket k is buckets_[k]
  std::vector<PathRef> gathered_;
  bool isGathered_ = false;
};

}  // namespace driftmark
