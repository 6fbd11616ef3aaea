// The error report the report process shows after the working process
// crashed: it says the program met a problem, takes the user's description,
// shows what the report holds, and on "Send Error Report" packs the ticked
// files into a ZIP archive beside the executable and hands it with the
// description to the mail client. "Don't Send" sends and packs nothing.
#pragma once

#include <QDialog>
#include <vector>

#include "report/ReportFileEntry.h"
#include "report/ReportSetup.h"

class QPlainTextEdit;

class CDlg : public QDialog {
  Q_OBJECT

public:
  explicit CDlg(ReportSetup setup, QWidget* parent = nullptr);

  const std::vector<ReportFileEntry>& Files() const { return files_; }
  const ReportSetup& Setup() const { return setup_; }

  // "Click Here.": the contents dialog, when there is a file to show.
  void ShowContents();
  void Send();

private:
  // Packs the ticked files that still exist; how many went in.
  int PackFiles(const QString& archivePath);
  void ShowMessage(const QString& text);

  ReportSetup setup_;
  std::vector<ReportFileEntry> files_;
  QPlainTextEdit* description_;
};
