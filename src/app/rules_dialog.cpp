/*
 * Edits a drive's ignore patterns, deep-record choices and public key path, and hands them to a
 * callback on Save. The widgets hold the edited state themselves: Rules() and Deep() rebuild their
 * values from them on each call. A pattern gets into the list from the given rules or through
 * AddTyped, which parses it first, so Rules() needs no check of its own. SaveAndClose accepts the
 * dialog only when the callback returns an empty text. A refused pattern and a failed save share
 * one label, and refusalShown_ tells which of them it holds.
 */
#include "app/rules_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace driftmark {

RulesDialog::RulesDialog(QWidget* parent, const QString& drivePath, const IgnoreRules& rules, const QString& keyPath,
                         const DeepRequest& deep, const QString& dataFolderNote, Save save)
    : QDialog(parent), save_(std::move(save)) {
  setObjectName(QStringLiteral("IgnoreRules"));
  setWindowTitle(QStringLiteral("Ignore Rules and Deep Record of %1").arg(drivePath));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("Entries of %1 that snapshots and Find Changes leave out, one pattern each: \"*.tmp\" a name "
                     "anywhere, \"cache/\" a folder anywhere, \"/var/tmp/\" a path from the drive's root.")
          .arg(drivePath),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("Rules"));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const IgnorePattern& pattern : rules.Patterns()) list_->addItem(QString::fromStdString(pattern.Text()));
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  pattern_ = new QLineEdit(this);
  pattern_->setObjectName(QStringLiteral("Pattern"));
  pattern_->setPlaceholderText(QStringLiteral("A pattern to add"));
  auto* add = new QPushButton(QStringLiteral("&Add"), this);
  auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
  row->addWidget(pattern_);
  row->addWidget(add);
  row->addWidget(remove);
  layout->addLayout(row);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("Problem"));
  problem_->setWordWrap(true);
  layout->addWidget(problem_);
  if (!dataFolderNote.isEmpty()) {
    auto* note = new QLabel(dataFolderNote, this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  deep_ = new QCheckBox(
      QStringLiteral("Snapshots of %1 also record owners, permissions, change times and link targets").arg(drivePath),
      this);
  deep_->setObjectName(QStringLiteral("DeepRecord"));
  deep_->setChecked(deep.deep);
  contents_ = new QCheckBox(QStringLiteral("and a digest of every file's bytes (slower: each file is read):"), this);
  contents_->setObjectName(QStringLiteral("ContentsDigest"));
  contents_->setChecked(deep.contents.has_value());
  digest_ = new QComboBox(this);
  digest_->setObjectName(QStringLiteral("DigestKind"));
  digest_->addItem(QStringLiteral("SHA-256, which stands against tampering"), static_cast<int>(DigestKind::kSha256));
  digest_->addItem(QStringLiteral("XXH3-128, faster, which stands against accident only"),
                   static_cast<int>(DigestKind::kXxh3));
  // The item is found by the enum value stored with it, not by its place in the box. Where no
  // digest was saved SHA-256 is chosen, so a valid kind is ready as soon as contents_ is ticked.
  digest_->setCurrentIndex(digest_->findData(static_cast<int>(deep.contents.value_or(DigestKind::kSha256))));
  // Disabling a box leaves its tick as it is, so unticking deep_ and ticking it again brings the
  // earlier choices back.
  auto enableDeepParts = [this] {
    contents_->setEnabled(deep_->isChecked());
    digest_->setEnabled(deep_->isChecked() && contents_->isChecked());
  };
  // The ticks were set before the connections below exist, so the first pass has to be made by
  // hand.
  enableDeepParts();
  connect(deep_, &QCheckBox::toggled, this, enableDeepParts);
  connect(contents_, &QCheckBox::toggled, this, enableDeepParts);
  auto* contentsRow = new QHBoxLayout;
  contentsRow->addWidget(contents_);
  contentsRow->addWidget(digest_, 1);
  layout->addWidget(deep_);
  layout->addLayout(contentsRow);
  auto* keyLabel = new QLabel(
      QStringLiteral("Public key that must have signed a snapshot of %1 for Find Changes to compare it (none: "
                     "snapshots are compared unsigned):")
          .arg(drivePath),
      this);
  keyLabel->setWordWrap(true);
  layout->addWidget(keyLabel);
  key_ = new QLineEdit(keyPath, this);
  key_->setObjectName(QStringLiteral("PublicKey"));
  key_->setPlaceholderText(QStringLiteral("The FILE.pub that driftmark-cli key new wrote"));
  keyLabel->setBuddy(key_);
  layout->addWidget(key_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // Enter in the line adds the pattern, Delete in the list removes the chosen ones
  // (eventFilter); Enter must not save and close the dialog.
  add->setAutoDefault(false);
  remove->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Save)->setAutoDefault(false);
  pattern_->installEventFilter(this);
  // A refusal names what was typed: it goes with it.
  connect(pattern_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A refusal stays readable while the refused text is edited and goes once the line is empty.
    // The text of a failed save has refusalShown_ false and is left alone.
    if (!text.isEmpty() || !refusalShown_) return;
    problem_->clear();
    refusalShown_ = false;
  });
  connect(add, &QPushButton::clicked, this, [this] { AddTyped(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveChosen(); });
  list_->installEventFilter(this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { SaveAndClose(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(480, 360);
}

// Sees the keys before the two watched widgets do. Returning true ends the event here, so Enter in
// the line reaches neither the line nor the dialog's default button. Key_Return is the main Enter
// key, Key_Enter the keypad's.
bool RulesDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  int key = static_cast<QKeyEvent*>(event)->key();
  if (watched == pattern_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    AddTyped();
    return true;
  }
  if (watched == list_ && key == Qt::Key_Delete) {
    RemoveChosen();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

IgnoreRules RulesDialog::Rules() const {
  IgnoreRules rules;
  // Each was checked as it was added.
  for (int row = 0; row < list_->count(); ++row) rules.Add(list_->item(row)->text().toStdString());
  return rules;
}

// deep_ is tested first because contents_ can still be ticked while it is disabled: with deep_ off
// and contents_ on, no digest is asked for. The number cast back to DigestKind is the one the
// constructor stored with the item.
DeepRequest RulesDialog::Deep() const {
  if (!deep_->isChecked()) return {};
  if (!contents_->isChecked()) return {true};
  return {true, static_cast<DigestKind>(digest_->currentData().toInt())};
}

void RulesDialog::AddTyped() {
  std::string typed = pattern_->text().toStdString();
  if (typed.empty()) return;
  try {
    // Built only for the check in its constructor, which throws for a malformed pattern. The typed
    // text then stays in the line to be mended.
    IgnorePattern checked(typed);
  } catch (const std::invalid_argument& error) {
    problem_->setText(QString::fromUtf8(error.what()));
    refusalShown_ = true;
    return;
  }
  // A pattern already listed counts as added: the line is emptied, but no second row appears. The
  // match is on the whole text and its case, so "Cache/" is still added beside "cache/".
  if (list_->findItems(pattern_->text(), Qt::MatchExactly).isEmpty()) list_->addItem(pattern_->text());
  pattern_->clear();
  problem_->clear();
  refusalShown_ = false;
}

// Deleting a QListWidgetItem also takes it out of its list, and selectedItems() returns a list of
// its own, so the loop is not disturbed by the rows going.
void RulesDialog::RemoveChosen() { qDeleteAll(list_->selectedItems()); }

void RulesDialog::SaveAndClose() {
  // A key line of nothing but spaces is passed on as an empty path, which means that no key is
  // set.
  QString failure = save_(Rules(), Deep(), key_->text().trimmed());
  if (!failure.isEmpty()) {
    problem_->setText(failure);
    // Marks the text as not the pattern's, so that emptying the pattern line does not wipe the
    // reason why the save failed.
    refusalShown_ = false;
    return;
  }
  accept();
}

}  // namespace driftmark
