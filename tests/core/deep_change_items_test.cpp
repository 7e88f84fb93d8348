// A "Changed: " line's text splits into its items by their forms, free texts that hold "; "
// themselves included, and is counted once per kind.
#include "report/deep_change_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"

namespace driftmark {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using Items = std::vector<std::pair<std::string, std::string>>;  // kind name, text

// One row of the splitting table: a line's text and the pairs it must give. The label becomes part
// of the test's name.
struct SplitCase {
  const char* label;
  // The text alone, without the "Changed: " that stands before it in a report.
  const char* changed;
  // Compared as a whole vector, so order and repeats count as much as the pairs. Each text keeps
  // its leading words, such as "mode", and loses only the "; " between items.
  Items items;
};

class DeepChangeItemsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DeepChangeItemsTest, SplitsIntoKindsAndTexts) {
  Items items;
  // Kinds are compared by name, so a failure prints readable pairs rather than enum numbers.
  for (const DeepChangeItem& item : DeepChangeItems(GetParam().changed))
    items.emplace_back(DeepChangeKindName(item.kind), item.text);
  EXPECT_EQ(items, GetParam().items);
}

// A "; " ends an item only where what follows reads as items to the end. In "link target a; inode
// 1 -> 2 -> b; c; inode 5 -> 6; change time" the piece "inode 1 -> 2 -> b" fits no form, so it and
// "c" stay with the target, and the split comes before "inode 5 -> 6". Likewise "mode 0644 -> 0600
// was tried" stays in the reason because of its last words. In "not_numbers", 0999 is not octal
// and root is not a number, so both pieces become one "other" item.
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

// What a comparison finds, written once as the line and read back as the viewer reads it.
struct RenderCase {
  const char* label;
  DeepFields now;  // against kRecorded
  const char* changed;
  // Expected twice: of the changes the comparison finds, and of the items read back from their
  // text, in the same order.
  std::vector<std::string> kinds;
};

// The state that every case starts from. The mode carries the file type bits as well as the
// permissions: 0100644 is a regular file of mode 0644.
const DeepFields kRecorded{.changeSeconds = 100, .changeNanoseconds = 5, .mode = 0100644, .owner = 0, .group = 5,
                           .inode = 7, .links = 1, .linkTarget = "", .contents = "sha256:ab"};

// Gives a copy of kRecorded with the change applied, so that a case names only the fields that
// differ.
DeepFields Changed(const std::function<void(DeepFields&)>& change) {
  DeepFields fields = kRecorded;
  change(fields);
  return fields;
}

class ChangedTextTest : public ::testing::TestWithParam<RenderCase> {};

// Runs one comparison through writing and reading. A form that is altered on the writing side
// alone fails here, because the reader no longer finds the same kinds.
TEST_P(ChangedTextTest, IsWrittenOnceAndReadBackAsItsItems) {
  // The recorded fields come first. Swapping the two would turn round each "->" and the wording
  // for contents that could not be read.
  std::vector<DeepChange> changes = DeepChanges(kRecorded, GetParam().now);
  std::string text = ChangedText(changes);
  EXPECT_EQ(text, GetParam().changed);
  std::vector<std::string> kinds;
  for (const DeepChange& change : changes) kinds.emplace_back(DeepChangeKindName(change.kind));
  EXPECT_EQ(kinds, GetParam().kinds);
  // One item must come back for each change, so a text that splits too often or too seldom shows
  // as a list of another length.
  std::vector<std::string> readBack;
  for (const DeepChangeItem& item : DeepChangeItems(text)) readBack.emplace_back(DeepChangeKindName(item.kind));
  EXPECT_EQ(readBack, GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedTextTest,
    ::testing::Values(
        RenderCase{"nothing", kRecorded, "", {}},
        RenderCase{"every_number",
                   Changed([](DeepFields& f) {
                     // Only the setuid and permission bits differ, so the text gives four digits,
                     // 0644 -> 4755. Where the type differs too, as with 0120777, both modes are
                     // written whole: 100644 -> 120777.
                     f.mode = 0104755;
                     f.owner = 999;
                     f.group = 6;
                     f.inode = 8;
                     f.links = 2;
                     // The seconds stay at 100 and only the nanoseconds go from 5 to 6, which must
                     // be enough to count as a change time.
                     f.changeNanoseconds = 6;
                   }),
                   "mode 0644 -> 4755; owner 0 -> 999; group 5 -> 6; inode 7 -> 8; links 1 -> 2; change time",
                   {"mode", "owner", "group", "inode", "links", "change_time"}},
        RenderCase{"type_changed", Changed([](DeepFields& f) { f.mode = 0120777; }), "mode 100644 -> 120777", {"mode"}},
        RenderCase{"contents", Changed([](DeepFields& f) { f.contents = "sha256:cd"; }), "contents", {"contents"}},
        RenderCase{"not_read_now", Changed([](DeepFields& f) { f.contents = "sha256:!Permission denied"; }),
                   "contents not read: Permission denied", {"contents"}},
        RenderCase{"link_escaped", Changed([](DeepFields& f) {
                     f.mode = 0120777;
                     // The backslash and the line feed are written in octal, as \134 and \012, so
                     // a target cannot break the report's line.
                     f.linkTarget = "a\\b\n";
                   }),
                   "mode 100644 -> 120777; link target  -> a\\134b\\012", {"mode", "link_target"}}),
    testing::LabelName());

// The counterpart of "not_read_now": here the recorded side holds the failure and the present side
// a digest, and the text must say which of the two it was.
TEST(ChangedTextOfTheSnapshot, SaysTheBytesWereNotReadThen) {
  DeepFields then = kRecorded;
  // A "!" after the digest's name marks a reason in place of a digest, and the words after it are
  // quoted in the text.
  then.contents = "sha256:!Input/output error";
  std::vector<DeepChange> changes = DeepChanges(then, kRecorded);
  // Stops the test here, since the next line reads the first element.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].ContentsNotCompared());
  EXPECT_EQ(ChangedText(changes), "contents not read when the snapshot was taken: Input/output error");
}

// Each Add takes the changes of one file. The totals are therefore numbers of files, not of
// changes.
TEST(DeepChangeCounts, CountEachFileOncePerKind) {
  DeepChangeCounts counts;
  const DeepChange mode{.kind = DeepChangeKind::kMode, .recorded = 0100644, .now = 0104755};
  const DeepChange changeTime{.kind = DeepChangeKind::kChangeTime};
  const DeepChange contents{.kind = DeepChangeKind::kContents};
  const DeepChange target{.kind = DeepChangeKind::kLinkTarget, .recordedTarget = "a", .nowTarget = "b"};
  counts.Add({mode, changeTime});
  counts.Add({contents, changeTime});
  // The mode stands twice in this one file and counts once: with the first file that makes 2, not
  // 3.
  counts.Add({target, mode, mode});
  // A file without changes is accepted and moves no count.
  counts.Add({});
  EXPECT_EQ(counts.Of(DeepChangeKind::kChangeTime), 2);
  EXPECT_EQ(counts.Of(DeepChangeKind::kMode), 2);
  EXPECT_EQ(counts.Of(DeepChangeKind::kContents), 1);
  EXPECT_EQ(counts.Of(DeepChangeKind::kLinkTarget), 1);
  // A kind that no file had reads as zero.
  EXPECT_EQ(counts.Of(DeepChangeKind::kOwner), 0);
}

}  // namespace
}  // namespace driftmark
