// The search dialog of the file browser: a column of panels, some opening
// and closing under their check boxes, and OK running the search into the
// browser's result list.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

class CFileNode;
class CSearchPanel;
class CSearchFileBasicDlg;
class CSearchFileCheckDlg;
class CSearchFileDateDlg;
class CSearchFileDoSearchDlg;
class CSearchFileSizeDlg;
class CSearchFileTypeDlg;
class CSearchOtherParamDlg;

class CSearchFileDlg : public QDialog {
  Q_OBJECT

public:
  enum Panel {
    kBasic, kCheckType, kType, kCheckDate, kDate, kCheckSize, kSize, kCheckOther, kOther, kDoSearch, kPanelCount
  };

  // results belongs to the caller and must be empty.
  CSearchFileDlg(QWidget* parent, CFileNode* folder, CFileNode* treeRoot, std::vector<CFileNode*>* results);

  // What the result tab is titled after (valid after OK).
  const std::wstring& TitleText() const { return title_; }

  CSearchPanel* PanelAt(int index) const { return panels_[static_cast<size_t>(index)]; }
  bool IsShown(int index) const { return shown_[static_cast<size_t>(index)]; }
  CSearchFileBasicDlg* BasicPanel() const;
  CSearchFileCheckDlg* CheckPanel(int index) const;
  CSearchFileTypeDlg* TypePanel() const;
  CSearchFileDateDlg* DatePanel() const;
  CSearchFileSizeDlg* SizePanel() const;
  CSearchOtherParamDlg* OtherPanel() const;
  CSearchFileDoSearchDlg* ButtonPanel() const;

  // The search (OK): validates, searches, ends with OK when something was
  // found, otherwise says so and ends as cancelled.
  void DoSearch();

private:
  void OnPanelCommand(int id);
  void Layout();

  CFileNode* treeRoot_;
  std::vector<CFileNode*>* results_;
  std::wstring title_;
  std::array<CSearchPanel*, kPanelCount> panels_{};
  std::array<bool, kPanelCount> shown_{};
};
