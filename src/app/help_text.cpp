/*
 * Builds the text of the help screen as a list of lines, from fixed wording, the two folder paths
 * it is given and the program's version. The public function lays down the introduction and the
 * descriptions of the buttons and checkboxes, then appends the part on keys and files and the
 * closing credits, each made by a helper of its own. No state is kept between calls: the same
 * arguments give the same list. The window asks for it while it is being set up, joins the items
 * with newlines and puts them in its read-only text box as plain text, so nothing here is read as
 * markup.
 */
#include "app/help_text.h"

#include "platform/version.h"

namespace driftmark {
namespace {

// The underline below a heading. The callers pass the length as a number, so a reworded heading
// doesn't change its line: "Which keys are there?" has 21 characters and gets Rule(21).
QString Rule(int length) { return QString(length, QLatin1Char('-')); }

// How to leave the help, the keys, and where the files are: what a user asks first.
QStringList KeysAndFiles(const QString& snapshotsFolder, const QString& reportsFolder) {
  // The keys named here are written out by hand and repeat what the window sets up: the letters
  // after "&" in its captions and the shortcuts it adds. Change both together, or the help names a
  // key that does nothing. Each path fills the %1 of its own item, so a folder name that itself
  // holds "%1" is shown as it is. A path that arrives empty leaves its item ending after the dash.
  // The last, empty item keeps a blank line before the credits.
  return {
      QStringLiteral("How do I return from this help?"),
      Rule(31),
      QStringLiteral("Click anywhere on it, or press Escape, Enter or F1."),
      QString(),
      QStringLiteral("Which keys are there?"),
      Rule(21),
      QStringLiteral("* Alt and the underlined letter of a button or option - Clicks it: Alt+T Take Snapshot, Alt+V View "
                     "Snapshot, Alt+F Find Changes, Alt+S Show/Hide Reports, Alt+L Load Snapshot, Alt+D Delete "
                     "Snapshot, Alt+R Rename Snapshot, Alt+H Help, Alt+N New Files, Alt+M Modified Files, Alt+E "
                     "Deleted Files."),
      QStringLiteral("* Escape or Alt+O - Stops a running scan, as Stop does."),
      QStringLiteral("* F1 - Shows this help, or returns from it."),
      QStringLiteral("* Ctrl+Q - Closes the window; a running scan is stopped first."),
      QStringLiteral("* F4 - After Find Changes, shows the report's changes folder by folder in the change viewer."),
      QStringLiteral("* Ctrl+I - Edits the selected drive's ignore rules: the files and folders that snapshots and "
                     "Find Changes leave out, such as caches and temporary files; and whether its snapshots keep "
                     "a deep record (owners, permissions, change times, link targets, a digest of each file); "
                     "and the public key whose signature Find Changes demands of its snapshots."),
      QStringLiteral("* In the reports list - Enter opens a report, F2 renames it, Delete moves it to the trash, "
                     "Alt+Enter shows its properties, F5 reads the folder again, Backspace goes up a folder."),
      QString(),
      QStringLiteral("Where are my files?"),
      Rule(19),
      QStringLiteral("* Snapshots - %1").arg(snapshotsFolder),
      QStringLiteral("* Reports - %1").arg(reportsFolder),
      QStringLiteral("* Ignore rules - beside those two folders, one file a drive: 'Ignore Rules D.txt' for D:. The "
                     "program's own files there are always left out of the drive that holds them."),
      QStringLiteral("* Delete Snapshot moves the snapshot to the desktop's trash, from where it can be restored; where "
                     "there is no trash it asks before deleting it for good."),
      QString(),
  };
}

// The project has no address of its own: the package names its maintainer's, and the manual
// pages stand in for a web page.
QStringList Credits() {
  // The version comes from the same constant as in the welcome line, so the top and the end of the
  // help agree. No empty item closes this list, as nothing follows it.
  return {
      QStringLiteral("Any bugs or suggestions (aside from a better help system) can be emailed to "
                     "the maintainer of the Driftmark project's package, whom \"apt show driftmark\" names."),
      Rule(51),
      QStringLiteral("Manual: \"man driftmark\" and \"man driftmark-cli\", from the Driftmark project"),
      QStringLiteral("Driftmark v%1 by the Driftmark project - Freeware - 2026").arg(QLatin1String(kProgramVersion)),
  };
}

}  // namespace

// The paths go into the text as they are at the time of the call, so the caller must have settled
// both folders first; a later change of folder would not show in a list already made.
QStringList HelpTextLines(const QString& snapshotsFolder, const QString& reportsFolder) {
  // One item is one line of the help, however many source lines it spans: the pieces of a literal
  // are joined without a gap, so each piece but the last must end with its own space. The box
  // wraps long items to its width.
  QStringList lines{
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
  };
  // The order of the sum is the order on the screen. The first two parts each end in an empty
  // item, which sets the next one apart.
  return lines + KeysAndFiles(snapshotsFolder, reportsFolder) + Credits();
}

}  // namespace driftmark
