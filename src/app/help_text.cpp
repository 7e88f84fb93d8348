#include "app/help_text.h"

#include "platform/version.h"

namespace driftmark {
namespace {

QString Rule(int length) { return QString(length, QLatin1Char('-')); }

}  // namespace

QStringList HelpTextLines() {
  return {
      QStringLiteral("Welcome to Abbreviated Help for Driftmark v%1").arg(QLatin1String(kProgramVersion)),
      Rule(91),
      QString(),
      QStringLiteral("'Driftmark' works by taking a snapshot of the contents of a drive and storing it in a file."),
      QStringLiteral("This file can then be used as a previous state when being compared with the drive's current "
                     "state, and help the user discover which files are new, modified or have been deleted."),
      QString(),
      QStringLiteral("The currently selected drive is the drive displayed by the box at the top-left"),
      QStringLiteral("The currently selected snapshot is the snapshot displayed by the box at the top-center"),
      QString(),
      QStringLiteral("How do I use this program?"),
      Rule(43),
      QStringLiteral("To Take A Snapshot"),
      QStringLiteral("1) Select the drive to analyze."),
      QStringLiteral("2) Click on 'Take Snapshot'."),
      QString(),
      QStringLiteral("To Find Changes"),
      QStringLiteral("1) Select the drive to analyze and a relevant snapshot."),
      QStringLiteral("2) Click on 'Find Changes'."),
      QString(),
      QStringLiteral("What does each button do?"),
      Rule(44),
      QStringLiteral("* Take Snapshot - Stores the structure of the current drive, and stores the snapshot in the "
                     "'Snapshots' directory."),
      QStringLiteral("* View Snapshot - Displays the currently selected snapshot."),
      QStringLiteral("* Find Changes - Compares the current state of the drive with the currently selected snapshot, "
                     "and displays a report."),
      QStringLiteral("* Show/Hide Reports - Shows or Hides the 'Reports' directory, enabling the user to view/delete a "
                     "specific report, or to see its changes folder by folder (Ctrl+Enter, or Show Changes in its "
                     "context menu)."),
      QStringLiteral("* Load Snapshot - Lets the user load a snapshot."),
      QStringLiteral("* Delete Snapshot - Deletes the currently selected snapshot."),
      QStringLiteral("* Rename Snapshot - Renames the currently selected snapshot."),
      QStringLiteral("* Help - Displays this."),
      QString(),
      QStringLiteral("What does each checkbox do?"),
      Rule(50),
      QStringLiteral("* New Files - Select if you want the report to display new files since snapshot."),
      QStringLiteral("* Modified Files - Select if you want the report to display modified files since snapshot."),
      QStringLiteral("* Deleted Files - Select if you want the report to display deleted files since snapshot."),
      QString(),
      // The project has no address of its own to give; its issue tracker is where reports go.
      QStringLiteral("Any bugs or suggestions (aside from a better help system) can be emailed to "
                     "the Driftmark project through its issue tracker."),
      Rule(51),
      QStringLiteral("Home: the Driftmark project's source repository and issue tracker"),
      QStringLiteral("Driftmark v%1 by the Driftmark project - Freeware - 2026").arg(QLatin1String(kProgramVersion)),
  };
}

}  // namespace driftmark
