// A "Changed: " line's text splits into its items by their forms, free texts that hold "; "
// themselves included, and is counted once per kind.
#include "report/deep_change_items.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using Items = std::vector<std::pair<std::string, std::string>>;  // kind name, text

struct SplitCase {
  const char* label;
  const char* changed;
  Items items;
};

class DeepChangeItemsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DeepChangeItemsTest, SplitsIntoKindsAndTexts) {
  Items items;
  for (const DeepChangeItem& item : DeepChangeItems(GetParam().changed))
    items.emplace_back(DeepChangeKindName(item.kind), item.text);
  EXPECT_EQ(items, GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DeepChangeItemsTest,
    ::testing::Values(
        SplitCase{"empty", "", {}},
        SplitCase{"one", "change time", {{"change_time", "change time"}}},
        SplitCase{"every_kind",
                  "contents; mode 0644 -> 4755; owner 0 -> 999; group 5 -> 6; link target a -> b; inode 7 -> 8; "
                  "links 1 -> 2; change time",
                  {{"contents", "contents"},
                   {"mode", "mode 0644 -> 4755"},
                   {"owner", "owner 0 -> 999"},
                   {"group", "group 5 -> 6"},
                   {"link_target", "link target a -> b"},
                   {"inode", "inode 7 -> 8"},
                   {"links", "links 1 -> 2"},
                   {"change_time", "change time"}}},
        SplitCase{"type_changed", "mode 100644 -> 120777", {{"mode", "mode 100644 -> 120777"}}},
        SplitCase{"reason_holding_separators",
                  "contents not read: Permission denied; mode 0644 -> 0600 was tried; mode 0644 -> 0600",
                  {{"contents", "contents not read: Permission denied; mode 0644 -> 0600 was tried"},
                   {"mode", "mode 0644 -> 0600"}}},
        SplitCase{"reason_of_the_snapshot",
                  "contents not read when the snapshot was taken: Input/output error; change time",
                  {{"contents", "contents not read when the snapshot was taken: Input/output error"},
                   {"change_time", "change time"}}},
        // A target that reads as items is the link's as long as what follows it reads as items.
        SplitCase{"link_target_holding_items",
                  "link target a; inode 1 -> 2 -> b; c; inode 5 -> 6; change time",
                  {{"link_target", "link target a; inode 1 -> 2 -> b; c"},
                   {"inode", "inode 5 -> 6"},
                   {"change_time", "change time"}}},
        SplitCase{"escaped_target", "link target \\134x -> \\012y", {{"link_target", "link target \\134x -> \\012y"}}},
        // What no form fits: on its own where nothing free comes before it, else that item's.
        SplitCase{"unknown_between_fixed",
                  "mode 0644 -> 0600; xattr user.a; owner 1 -> 2",
                  {{"mode", "mode 0644 -> 0600"}, {"other", "xattr user.a"}, {"owner", "owner 1 -> 2"}}},
        SplitCase{"unknown_first", "xattr user.a; change time", {{"other", "xattr user.a"}, {"change_time", "change time"}}},
        SplitCase{"not_numbers", "mode 0644 -> 0999; owner root -> 1",
                  {{"other", "mode 0644 -> 0999; owner root -> 1"}}},
        SplitCase{"empty_pieces", "; ; change time;", {{"other", "; ; change time;"}}}),
    testing::LabelName());

TEST(DeepChangeCounts, CountEachFileOncePerKind) {
  DeepChangeCounts counts;
  const DeepChange mode{.kind = DeepChangeKind::kMode, .recorded = 0100644, .now = 0104755};
  const DeepChange changeTime{.kind = DeepChangeKind::kChangeTime};
  const DeepChange contents{.kind = DeepChangeKind::kContents};
  const DeepChange target{.kind = DeepChangeKind::kLinkTarget, .recordedTarget = "a", .nowTarget = "b"};
  counts.Add({mode, changeTime});
  counts.Add({contents, changeTime});
  counts.Add({target, mode, mode});
  counts.Add({});
  EXPECT_EQ(counts.Of(DeepChangeKind::kChangeTime), 2);
  EXPECT_EQ(counts.Of(DeepChangeKind::kMode), 2);
  EXPECT_EQ(counts.Of(DeepChangeKind::kContents), 1);
  EXPECT_EQ(counts.Of(DeepChangeKind::kLinkTarget), 1);
  EXPECT_EQ(counts.Of(DeepChangeKind::kOwner), 0);
}

}  // namespace
}  // namespace driftmark
