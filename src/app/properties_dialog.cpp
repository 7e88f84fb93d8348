/*
 * Shows one file system entry's details as a form of labels: the constructor takes each value from
 * the QFileInfo, turning kind, size and dates into text through the helpers, and later changes on
 * disk do not alter an open dialog.
 */
#include "app/properties_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "viewer/shown_time.h"

namespace driftmark {
namespace {

// The link test comes first because isDir() follows links: a link to a folder would otherwise read
// "Folder".
QString TypeText(const QFileInfo& entry) {
  if (entry.isSymLink()) return QStringLiteral("Link to ") + entry.symLinkTarget();
  return entry.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
}

// A link to a folder also gets "-", since isDir() looks at its target.
QString SizeText(const QFileInfo& entry) {
  return entry.isDir() ? QStringLiteral("-") : QLocale().toString(entry.size()) + QStringLiteral(" bytes");
}

// Not every file system records a creation time.
QString DateText(const QDateTime& time) {
  return time.isValid() ? ShownTime(time) : QStringLiteral("Not recorded");
}

}  // namespace

PropertiesDialog::PropertiesDialog(const QFileInfo& entry, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("%1 Properties").arg(entry.fileName()));
  auto* fields = new QFormLayout;
  // A row as the form shows it, and the name that finds its value.
  auto addField = [&](const char* label, const QString& value, const char* objectName) {
    auto* valueLabel = new QLabel(value);
    valueLabel->setObjectName(QLatin1String(objectName));
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fields->addRow(QString::fromLatin1(label), valueLabel);
  };
  addField("Name:", entry.fileName(), "name");
  addField("Type:", TypeText(entry), "type");
  // The folder that holds the entry, without its name: /a/b.txt gives /a.
  addField("Location:", QDir::toNativeSeparators(entry.absolutePath()), "location");
  addField("Size:", SizeText(entry), "size");
  addField("Created:", DateText(entry.birthTime()), "created");
  addField("Modified:", DateText(entry.lastModified()), "modified");
  addField("Accessed:", DateText(entry.lastRead()), "accessed");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // Close has the reject role, so its click arrives as rejected().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // Gives the form's labels, parentless until here, to the dialog, which then deletes them.
  layout->addLayout(fields);
  layout->addWidget(buttons);
}

}  // namespace driftmark
