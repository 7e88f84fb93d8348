#include "report/deep_change_items.h"

#include <algorithm>

namespace driftmark {
namespace {

constexpr std::string_view kSeparator = "; ";

// How an item's text looks: a word alone, a word and "<old> -> <new>" of the given digits,
// or a beginning followed by free text.
enum class Form : std::uint8_t { kExact, kDecimalChange, kOctalChange, kFreeText };
struct ItemForm {
  DeepChangeKind kind;
  Form form;
  std::string_view start;
};
constexpr ItemForm kForms[] = {
    {DeepChangeKind::kContents, Form::kExact, "contents"},
    {DeepChangeKind::kContents, Form::kFreeText, "contents not read: "},
    {DeepChangeKind::kContents, Form::kFreeText, "contents not read when the snapshot was taken: "},
    {DeepChangeKind::kMode, Form::kOctalChange, "mode "},
    {DeepChangeKind::kOwner, Form::kDecimalChange, "owner "},
    {DeepChangeKind::kGroup, Form::kDecimalChange, "group "},
    {DeepChangeKind::kLinkTarget, Form::kFreeText, "link target "},
    {DeepChangeKind::kInode, Form::kDecimalChange, "inode "},
    {DeepChangeKind::kLinks, Form::kDecimalChange, "links "},
    {DeepChangeKind::kChangeTime, Form::kExact, "change time"},
};

bool AllOf(std::string_view text, char low, char high) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return c >= low && c <= high; });
}

// "<old> -> <new>", each of digits from '0' to high.
bool IsChange(std::string_view text, char high) {
  constexpr std::string_view kArrow = " -> ";
  std::size_t arrow = text.find(kArrow);
  return arrow != std::string_view::npos && AllOf(text.substr(0, arrow), '0', high) &&
         AllOf(text.substr(arrow + kArrow.size()), '0', high);
}

bool HasForm(std::string_view piece, const ItemForm& form) {
  if (!piece.starts_with(form.start)) return false;
  std::string_view rest = piece.substr(form.start.size());
  switch (form.form) {
    case Form::kExact: return rest.empty();
    case Form::kDecimalChange: return IsChange(rest, '9');
    case Form::kOctalChange: return IsChange(rest, '7');
    case Form::kFreeText: return true;
  }
  return false;
}

// The form that the piece has, if any; a free one matched by its beginning.
const ItemForm* FormOf(std::string_view piece) {
  for (const ItemForm& form : kForms)
    if (HasForm(piece, form)) return &form;
  return nullptr;
}

std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = text.find(kSeparator); at != std::string_view::npos; at = text.find(kSeparator)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  pieces.push_back(text);
  return pieces;
}

// The text from the start of one piece to the end of another, separators between included.
std::string_view Span(std::string_view first, std::string_view last) {
  return {first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data())};
}

std::string NumberChangeText(std::string_view name, const DeepChange& change) {
  return std::string(name) + std::to_string(change.recorded) + " -> " + std::to_string(change.now);
}

std::string ModeChangeText(const DeepChange& change) {
  auto recorded = static_cast<std::uint32_t>(change.recorded);
  auto now = static_cast<std::uint32_t>(change.now);
  if ((recorded & kFileTypeBits) == (now & kFileTypeBits))
    return "mode " + OctalText(recorded & kPermissionBits, 4) + " -> " + OctalText(now & kPermissionBits, 4);
  return "mode " + OctalText(recorded, 6) + " -> " + OctalText(now, 6);
}

std::string ContentsChangeText(const DeepChange& change) {
  switch (change.contents) {
    case ContentsComparison::kDiffer: return "contents";
    case ContentsComparison::kNotReadNow: return "contents not read: " + change.reason;
    case ContentsComparison::kNotReadThen: return "contents not read when the snapshot was taken: " + change.reason;
  }
  return "contents";
}

}  // namespace

std::string DeepChangeText(const DeepChange& change) {
  switch (change.kind) {
    case DeepChangeKind::kContents: return ContentsChangeText(change);
    case DeepChangeKind::kMode: return ModeChangeText(change);
    case DeepChangeKind::kOwner: return NumberChangeText("owner ", change);
    case DeepChangeKind::kGroup: return NumberChangeText("group ", change);
    case DeepChangeKind::kLinkTarget:
      return "link target " + EscapedTarget(change.recordedTarget) + " -> " + EscapedTarget(change.nowTarget);
    case DeepChangeKind::kInode: return NumberChangeText("inode ", change);
    case DeepChangeKind::kLinks: return NumberChangeText("links ", change);
    case DeepChangeKind::kChangeTime: return "change time";
    case DeepChangeKind::kOther: break;
  }
  return "";
}

std::string ChangedText(const std::vector<DeepChange>& changes) {
  std::string text;
  for (const DeepChange& change : changes) {
    if (!text.empty()) text.append(kSeparator);
    text.append(DeepChangeText(change));
  }
  return text;
}

// From the last piece back: pieces that start no item wait for the free item before them. A
// piece of a fixed form cannot take them; where no free item comes before it either, they are
// an item of no known kind of their own, and it starts its own.
std::vector<DeepChangeItem> DeepChangeItems(std::string_view changed) {
  if (changed.empty()) return {};
  std::vector<std::string_view> pieces = Pieces(changed);
  std::vector<bool> freeBefore(pieces.size() + 1, false);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const ItemForm* form = FormOf(pieces[i]);
    freeBefore[i + 1] = freeBefore[i] || (form && form->form == Form::kFreeText);
  }
  std::vector<DeepChangeItem> items;
  std::size_t end = pieces.size();  // the pieces from i to end form the item being gathered
  for (std::size_t i = pieces.size(); i-- > 0;) {
    const ItemForm* form = FormOf(pieces[i]);
    bool waiting = i + 1 < end;
    if (form && form->form != Form::kFreeText && waiting && !freeBefore[i]) {
      items.push_back({DeepChangeKind::kOther, Span(pieces[i + 1], pieces[end - 1])});
      end = i + 1;
      waiting = false;
    }
    bool starts = form && (form->form == Form::kFreeText || !waiting);
    if (!starts && i > 0) continue;
    items.push_back({starts ? form->kind : DeepChangeKind::kOther, Span(pieces[i], pieces[end - 1])});
    end = i;
  }
  std::reverse(items.begin(), items.end());
  return items;
}

std::string_view DeepChangeKindName(DeepChangeKind kind) {
  static constexpr std::string_view kNames[] = {"contents", "mode",  "owner",       "group", "link_target",
                                                "inode",    "links", "change_time", "other"};
  return kNames[static_cast<std::size_t>(kind)];
}

void DeepChangeCounts::Add(const std::vector<DeepChange>& changes) {
  std::array<bool, kDeepChangeKinds> named{};
  for (const DeepChange& change : changes)
    if (change.kind != DeepChangeKind::kOther) named[static_cast<std::size_t>(change.kind)] = true;
  for (std::size_t kind = 0; kind < kDeepChangeKinds; ++kind) entries[kind] += named[kind] ? 1 : 0;
}

}  // namespace driftmark
