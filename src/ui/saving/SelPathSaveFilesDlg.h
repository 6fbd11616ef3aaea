// The save-path dialog ("Select path to save files"): how much is ticked,
// a folder tree to pick the target from (or a path typed with completion
// from the file system, or a new folder made in the chosen one), the room
// on its volume, and whether carved photos and clips are sorted by type or
// by date. OK
// runs the target checks, then the saving dialog and the result dialog;
// a refusal ends the dialog as cancelled with nothing written.
#pragma once

#include <QDialog>
#include <cstdint>

#include "ui/saving/SaveTargetChecks.h"

class CDRMainFrame;
class CShellTreeCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSelPathSaveFilesDlg : public QDialog {
  Q_OBJECT

public:
  // frame, when given, takes no input and stays open while files are saved.
  CSelPathSaveFilesDlg(QWidget* parent, CDRMainFrame* frame, CFileSystemNode* root, SaveSource source);

  // What selecting a folder in the tree does.
  void SelectPath(const QString& path);
  // What typing a path does ("~" stands for the home folder).
  void SelectTypedPath(const QString& typed);
  // "New Folder": makes the folder name in the chosen one (the home folder
  // when none is) and selects it; false, with the reason, when it cannot.
  bool MakeFolder(const QString& name, QString* error);
  const QString& Path() const { return path_; }
  // The folder the saving dialog reported ("" before a run).
  const QString& SavedFolder() const { return savedFolder_; }

  QString SummaryText() const;
  QString SpaceText() const;
  CShellTreeCtrl* Tree() const { return tree_; }
  QPushButton* OkButton() const { return ok_; }
  // Index 0: carved files by type; 1: photos and clips by capture date.
  QComboBox* SortBox() const { return sortBy_; }
  QLineEdit* PathEdit() const { return pathEdit_; }
  QPushButton* NewFolderButton() const { return newFolder_; }

private:
  void OnOk();
  void AskNewFolder();

  CDRMainFrame* frame_;
  CFileSystemNode* root_;
  SaveSource source_;
  int fileCount_ = 0;
  uint64_t byteCount_ = 0;
  QString path_;
  QString savedFolder_;

  QLabel* summary_;
  QLineEdit* pathEdit_;
  QPushButton* newFolder_;
  CShellTreeCtrl* tree_;
  QLabel* space_;
  QComboBox* sortBy_;
  QPushButton* ok_;
  QPushButton* cancel_;
};
