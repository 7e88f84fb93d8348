#pragma once

#include <QString>

#include "app/desktop_opener.h"

class QWidget;

namespace driftmark {

class Dialogs;
class Platform;

// What the reports panel does to one of its files or folders. Renames and deletes go through
// the platform, so that a rename never replaces a file; questions go through the window's
// dialogs. Paths are host paths. Each returns the message to show when it could not do what
// was asked, or an empty text.
class EntryActions {
 public:
  EntryActions(Platform& platform, Dialogs& dialogs, QWidget* dialogParent);

  // Opens a file with the desktop's default application; its opener's failure is shown when
  // it comes.
  QString Open(const QString& hostPath);
  // Refuses an empty name, a name with a slash and a name already taken.
  QString Rename(const QString& hostPath, const QString& newName);
  // Gives the entry another path, on the same drive; refuses a path already taken.
  QString MoveTo(const QString& hostPath, const QString& newHostPath);
  // Asks first, then discards the entry.
  QString Delete(const QString& hostPath);
  // What Discard did with an entry, and the message to show when it could not.
  enum class Disposal { kKept, kToTrash, kForGood };
  struct Discarded {
    Disposal disposal = Disposal::kKept;
    QString problem;
  };
  // Moves the entry to the desktop's trash, from where it can be restored; where there is no
  // trash, deletes a file for good once the user agrees to the question that says why (No is
  // its default answer).
  Discarded Discard(const QString& hostPath);
  // Discards a file that belongs to one just discarded (a snapshot's record) the same way,
  // without asking again: to the trash, or else for good.
  QString DiscardCompanion(const QString& hostPath);

 private:
  Platform& platform_;
  Dialogs& dialogs_;
  QWidget* dialogParent_;
  DesktopOpener opener_;
};

}  // namespace driftmark
