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

QString TypeText(const QFileInfo& entry) {
  if (entry.isSymLink()) return QStringLiteral("Link to ") + entry.symLinkTarget();
  return entry.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
}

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
  auto addField = [&](const char* objectName, const char* label, const QString& value) {
    auto* valueLabel = new QLabel(value);
    valueLabel->setObjectName(QLatin1String(objectName));
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fields->addRow(QString::fromLatin1(label), valueLabel);
  };
  addField("name", "Name:", entry.fileName());
  addField("type", "Type:", TypeText(entry));
  addField("location", "Location:", QDir::toNativeSeparators(entry.absolutePath()));
  addField("size", "Size:", SizeText(entry));
  addField("created", "Created:", DateText(entry.birthTime()));
  addField("modified", "Modified:", DateText(entry.lastModified()));
  addField("accessed", "Accessed:", DateText(entry.lastRead()));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
}

}  // namespace driftmark
