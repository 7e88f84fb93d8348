#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace driftmark {

// The kinds of what a modified file's "Changed: " line names, in the order the line names
// them. kOther is a text of no known kind: one that a damaged report holds, or one that
// begins the line and names nothing this program knows.
enum class DeepChangeKind : std::uint8_t { kContents, kMode, kOwner, kGroup, kLinkTarget, kInode, kLinks, kChangeTime, kOther };
inline constexpr std::size_t kDeepChangeKinds = 8;  // the known ones, kOther left out

// One thing that changed: its kind and its text as the line has it ("mode 0644 -> 4755").
struct DeepChangeItem {
  DeepChangeKind kind;
  std::string_view text;
};

// The items of the text after "Changed: ", joined there by "; ". A reason of "contents not
// read: ..." and a link target are free text that may hold "; " themselves: a piece is a new
// item only where it has the whole form of one (or, for those two, begins as one); any other
// piece is part of the free item before it. Never empty for a text that is not.
std::vector<DeepChangeItem> DeepChangeItems(std::string_view changed);

// The kind's name for machines: "contents", "mode", "owner", "group", "link_target", "inode",
// "links", "change_time", "other".
std::string_view DeepChangeKindName(DeepChangeKind kind);

// Modified files by what changed in them, each counted once under every kind that its line names.
struct DeepChangeCounts {
  std::array<std::int64_t, kDeepChangeKinds> entries{};

  void Add(std::string_view changed);
  std::int64_t Of(DeepChangeKind kind) const { return entries[static_cast<std::size_t>(kind)]; }
};

}  // namespace driftmark
