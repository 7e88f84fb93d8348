#pragma once

#include <string>

class QWidget;

namespace driftmark {

class ChangeViewer;
class Dialogs;
class Platform;

// Reads a report (a program path) and shows the change viewer over it, a window of its own
// that ends with its closing; its folders and the report open with the desktop's default
// application. A report that cannot be read is named in an error message, and nothing opens.
ChangeViewer* OpenChangeViewer(Platform& platform, Dialogs& dialogs, const std::string& reportPath, QWidget* parent);

}  // namespace driftmark
