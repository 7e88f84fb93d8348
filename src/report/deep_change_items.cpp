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

}  // namespace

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

void DeepChangeCounts::Add(std::string_view changed) {
  std::array<bool, kDeepChangeKinds> named{};
  for (const DeepChangeItem& item : DeepChangeItems(changed))
    if (item.kind != DeepChangeKind::kOther) named[static_cast<std::size_t>(item.kind)] = true;
  for (std::size_t kind = 0; kind < kDeepChangeKinds; ++kind) entries[kind] += named[kind] ? 1 : 0;
}

}  // namespace driftmark
