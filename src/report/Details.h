// "Error Report Contents": the report's files with a check box each, and the
// content of the one double-clicked, as text or hexadecimal dump. The check
// boxes are copied back into the entries when the dialog closes.
#pragma once

#include <QDialog>
#include <vector>

#include "report/ReportFileEntry.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class CROEdit;

class CDetails : public QDialog {
  Q_OBJECT

public:
  enum Column { kColumnSend, kColumnName, kColumnDescription, kColumnType, kColumnSize };

  CDetails(std::vector<ReportFileEntry>& files, QWidget* parent = nullptr);

  QTreeWidget* FileList() const { return list_; }
  CROEdit* ContentView() const { return content_; }
  // Shows the content of the file of a row.
  void ShowFile(int row);

  void done(int result) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void FitColumns();

  std::vector<ReportFileEntry>& files_;
  QTreeWidget* list_;
  QLabel* name_;
  QLabel* description_;
  CROEdit* content_;
};
