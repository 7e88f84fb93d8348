#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/change_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeView;

namespace driftmark {

class EntryModel;
class FolderModel;

// What the viewer asks of the program around it: paths are program paths.
struct ViewerActions {
  std::function<void(const std::string& folder)> openFolder;  // with the desktop's file manager
  std::function<void()> openReportAsText;
  std::function<std::string(const std::string& path)> hostPath;  // for Copy Path
};

// A window of its own over one report: the folders that hold changes as a tree with their
// totals, the entries of the folder chosen with their old and new values, filters by kind
// and by a name or path pattern, and the totals of what is shown in its status line.
class ChangeViewer : public QWidget {
  Q_OBJECT

 public:
  ChangeViewer(ReportIndex index, const QString& reportName, ViewerActions actions, QWidget* parent = nullptr);
  ~ChangeViewer() override;

  // The path of what has the focus: the entry chosen, or else the folder chosen.
  std::string CurrentPath() const;
  QString StatusText() const;
  // What stands in for the chosen folder's entries where it holds none itself: the report's note
  // on it, or where its changes lie; empty otherwise.
  QString EntriesNote() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitOnScreen();
  void FitFolderColumns();
  bool EntryChosen() const;
  QWidget* MakeFilterBar();
  void MakeActions();
  void ApplyFilter();
  void ShowFirstFolder();
  std::vector<std::string_view> ExpandedFolders() const;
  void KeepPlace(const std::vector<std::string_view>& expanded, std::string_view chosen);
  void RevealMatches();
  void ShowFolder();
  void FitColumns();
  void OpenContainingFolder();
  void CopyPath();

  ChangeView view_;
  ViewerActions actions_;
  FolderModel* folders_;
  EntryModel* entries_;
  QTreeView* folderView_;
  QTreeView* entryView_;
  QStackedWidget* entryPane_;
  QLabel* entriesNote_;
  QCheckBox* kindBoxes_[4];
  QLineEdit* pattern_;
  QLabel* status_;
};

}  // namespace driftmark
