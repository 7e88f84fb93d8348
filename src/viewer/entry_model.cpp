/*
 * Presents one folder's entries as a flat, read-only table for a Qt view. ShowFolder fills the
 * rows with entry numbers, and data() looks each number up in the report when a cell is asked for,
 * so no texts are stored. Text, tooltip and mark are worked out separately, all from the same
 * entry and column. The view must outlive the model, which holds only a reference to it.
 */
#include "viewer/entry_model.h"

#include <QFont>

#include "viewer/marks.h"
#include "viewer/shown_time.h"
#include "viewer/value_texts.h"

namespace driftmark {

EntryModel::EntryModel(const ChangeView& view, QObject* parent) : QAbstractTableModel(parent), view_(view) {}

// The numbers are copied and index the report, not the tree, so the rows stay readable after a
// filter replaces the tree. The reset calls around the change make attached views drop their old
// indexes.
void EntryModel::ShowFolder(FolderTree::Id folder) {
  beginResetModel();
  std::span<const std::uint64_t> entries = view_.Tree().Entries(folder);
  rows_.assign(entries.begin(), entries.end());
  endResetModel();
}

int EntryModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a table.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EntryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString EntryModel::ChangeText(std::uint64_t entry) const {
  const ReportEntry& shown = view_.Index().entries[entry];
  std::int64_t partner = view_.PartnerOf(entry);
  if (partner >= 0) {
    std::string_view other = view_.Index().PathOf(view_.Index().entries[static_cast<std::uint64_t>(partner)]);
    bool renamed = view_.Renamed(entry);
    // The new entry is where the file ended up, so its partner is the origin; the deleted entry
    // reads the other way, with "to".
    bool from = shown.kind == ChangeKind::kNew;
    QString verb = renamed ? (from ? QStringLiteral("Renamed from ") : QStringLiteral("Renamed to "))
                           : (from ? QStringLiteral("Moved from ") : QStringLiteral("Moved to "));
    // A rename stays in its folder, so the other name is enough; a move needs the whole path.
    return verb + ShownName(renamed ? SplitPath(other).name : other);
  }
  static const char* const kKinds[] = {"New", "Modified", "Deleted"};
  QString text = QString::fromLatin1(kKinds[static_cast<int>(shown.kind)]);
  if (shown.folder) text += QStringLiteral(" folder");
  if (shown.note == EntryNote::kNoLongerExists) text += QStringLiteral(" (no longer exists)");
  if (shown.note == EntryNote::kCannotBeLookedUp) text += QStringLiteral(" (cannot be looked up)");
  return text;
}

QString EntryModel::Display(std::uint64_t entry, Column column) const {
  const ReportEntry& shown = view_.Index().entries[entry];
  // Parity picks the side: kOldSize is 2 and reads before, kNewSize is 3 and reads after. A column
  // inserted ahead of these pairs would swap old and new. The name, change and changed columns
  // return without using side.
  const FileValues& side = column % 2 == 0 ? shown.before : shown.after;  // old columns are even
  switch (column) {
    case kName: return ShownName(SplitPath(view_.Index().PathOf(shown)).name);
    case kChanged: return ShownChanges(view_.Index().ChangedOf(shown), QStringLiteral("; "));
    case kChange: return ChangeText(entry);
    case kOldSize:
    case kNewSize: return ShownSize(side);
    case kOldAttributes:
    case kNewAttributes: return QString::fromLatin1(side.AttributeCode().data(), static_cast<qsizetype>(side.AttributeCode().size()));
    case kOldCreated:
    case kNewCreated: return ShownTime(side.created);
    default: return ShownTime(side.written);
  }
}

bool EntryModel::Differs(const ReportEntry& entry, int column) const {
  // New and deleted entries have no two sides to compare, and the name and change columns come
  // before kOldSize, so none of these is marked.
  if (entry.kind != ChangeKind::kModified || column < kOldSize) return false;
  if (column == kChanged) return entry.changedLength > 0;
  const FileValues& old = entry.before;
  const FileValues& now = entry.after;
  switch (column) {
    case kOldSize:
    // A size unknown on either side is not counted as a difference; attributes follow the same
    // rule.
    case kNewSize: return old.sizeKnown && now.sizeKnown && old.size != now.size;
    case kOldAttributes:
    case kNewAttributes: return old.AttributesKnown() && now.AttributesKnown() && old.AttributeCode() != now.AttributeCode();
    case kOldCreated:
    case kNewCreated: return old.created != now.created;
    default: return old.written != now.written;
  }
}

QVariant EntryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  std::uint64_t entry = EntryAt(index.row());
  auto column = static_cast<Column>(index.column());
  // Old and new columns share a case in Differs, so both cells of a differing pair are marked.
  bool differs = Differs(view_.Index().entries[entry], column);
  switch (role) {
    case Qt::DisplayRole: return Display(entry, column);
    case Qt::ToolTipRole: return ToolTip(entry, column);
    case Qt::FontRole: {
      // An empty value leaves the view's own font in use.
      if (!differs) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case kMarkRole: return static_cast<int>(differs ? Mark::kChanged : Mark::kNone);
    default: return {};
  }
}

// The entry's path; over the change, its whole text (a move names a path); over what changed,
// each item on a line of its own, as the line is long.
QString EntryModel::ToolTip(std::uint64_t entry, Column column) const {
  const ReportEntry& shown = view_.Index().entries[entry];
  if (column == kChange) return ChangeText(entry);
  // With nothing listed as changed, this column falls through to the path like the others.
  if (column == kChanged && shown.changedLength > 0)
    return ShownChanges(view_.Index().ChangedOf(shown), QStringLiteral("\n"));
  return ShownName(view_.Index().PathOf(shown));
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The titles must stay in the order of Column, as the section number indexes them directly.
  static const char* const kTitles[kColumns] = {"Name", "Change", "Old size", "New size", "Old attributes",
                                                "New attributes", "Old created", "New created", "Old last write",
                                                "New last write", "Changed"};
  return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

}  // namespace driftmark
