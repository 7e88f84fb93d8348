#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/deep_record.h"

namespace driftmark {

// The text of one thing that changed, as the line names it: "mode 0644 -> 4755" (the
// permissions alone where the type stayed, else the whole mode), "owner 0 -> 999", "link
// target a -> b" (escaped as the deep record escapes it), "contents", "contents not read:
// <reason>", "change time".
std::string DeepChangeText(const DeepChange& change);
// The text after "Changed: ": the items' texts joined by "; ".
std::string ChangedText(const std::vector<DeepChange>& changes);

// Reading a report back: one thing that changed, its kind and its text as the line has it
// ("mode 0644 -> 4755"). kOther is a text of no known kind: one that a damaged report holds,
// or one that begins the line and names nothing this program knows.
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

// Modified files by what changed in them, each counted once under every kind of its changes.
struct DeepChangeCounts {
  std::array<std::int64_t, kDeepChangeKinds> entries{};

  void Add(const std::vector<DeepChange>& changes);
  std::int64_t Of(DeepChangeKind kind) const { return entries[static_cast<std::size_t>(kind)]; }
};

}  // namespace driftmark
