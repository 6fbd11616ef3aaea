// The panels of the search dialog, stacked from top to bottom: the name
// panel, then a check box over each optional panel (type, date, size,
// other parameters), then the buttons. Each panel passes the commands of
// its controls (check boxes, OK, Cancel) to the dialog.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class CFileNode;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// A borderless panel of the search dialog with its own fixed height.
class CSearchPanel : public QWidget {
  Q_OBJECT

public:
  CSearchPanel(QWidget* parent, int height);

signals:
  void command(int id);
};

class CSearchFileBasicDlg : public CSearchPanel {
  Q_OBJECT

public:
  // The location list offers the tree's top node, the top-level folder
  // above folder and folder itself.
  CSearchFileBasicDlg(QWidget* parent, CFileNode* folder, CFileNode* treeRoot);

  QLineEdit* Name() const { return name_; }
  QCheckBox* AutoSelect() const { return autoSelect_; }
  QComboBox* Location() const { return location_; }
  CFileNode* ChosenLocation() const;

  // The path a location entry shows: the names of the node's ancestors from
  // the top, each followed by "\", then its own name; "Root" adds nothing.
  static QString LocationPath(const CFileNode* node);

private:
  QLineEdit* name_;
  QCheckBox* autoSelect_;
  QComboBox* location_;
  std::vector<CFileNode*> locations_;
};

// A panel holding one check box that opens or closes the panel below it.
class CSearchFileCheckDlg : public CSearchPanel {
  Q_OBJECT

public:
  CSearchFileCheckDlg(QWidget* parent, int id, const QString& text);
  QCheckBox* Box() const { return box_; }

private:
  QCheckBox* box_;
};

class CSearchFileTypeDlg : public CSearchPanel {
  Q_OBJECT

public:
  explicit CSearchFileTypeDlg(QWidget* parent);
  QComboBox* Types() const { return types_; }
  // The chosen entry's extension list ("*" for the first two entries).
  std::wstring Mask() const;
  // "*" for the first two entries, else the type's name.
  std::wstring Title() const;

private:
  QComboBox* types_;
  std::vector<std::wstring> masks_;
};

class CSearchFileDateDlg : public CSearchPanel {
  Q_OBJECT

public:
  explicit CSearchFileDateDlg(QWidget* parent);

  QComboBox* TimeKind() const { return kind_; }
  QRadioButton* MonthsChoice() const { return months_; }
  QRadioButton* DaysChoice() const { return days_; }
  QRadioButton* RangeChoice() const { return range_; }
  // Month edit and spin, day edit and spin, then the four pickers.
  const std::vector<QWidget*>& ChoiceControls() const { return choices_; }
  // 1, 2 or 4.
  int Kind() const;
  // The chosen range as FILETIME values, now being the current time.
  void Range(uint64_t now, uint64_t* from, uint64_t* to) const;

private:
  void Enable(int choice);

  QComboBox* kind_;
  QRadioButton* months_;
  QRadioButton* days_;
  QRadioButton* range_;
  QSpinBox* monthCount_;
  QSpinBox* dayCount_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
  std::vector<QWidget*> choices_;
};

class CSearchFileSizeDlg : public CSearchPanel {
  Q_OBJECT

public:
  explicit CSearchFileSizeDlg(QWidget* parent);
  QComboBox* Comparison() const { return comparison_; }
  QSpinBox* Kilobytes() const { return kilobytes_; }

private:
  QComboBox* comparison_;
  QSpinBox* kilobytes_;
};

class CSearchOtherParamDlg : public CSearchPanel {
  Q_OBJECT

public:
  explicit CSearchOtherParamDlg(QWidget* parent);
  QCheckBox* CaseSensitive() const { return caseSensitive_; }
  QCheckBox* IncludeEncrypted() const { return includeEncrypted_; }

private:
  QCheckBox* caseSensitive_;
  QCheckBox* includeEncrypted_;
};

class CSearchFileDoSearchDlg : public CSearchPanel {
  Q_OBJECT

public:
  explicit CSearchFileDoSearchDlg(QWidget* parent);
  QPushButton* Ok() const { return ok_; }
  QPushButton* Cancel() const { return cancel_; }

private:
  QPushButton* ok_;
  QPushButton* cancel_;
};
