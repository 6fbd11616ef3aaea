// The tree panel ("Building directory tree"): the stage text, its progress
// and elapsed time, and Cancel, which asks before it stops the build.
#pragma once

#include <QTimer>

#include "ui/scanning/ProgressPanel.h"

class CDIRBuildCallback;

class CBuildDirectoryDlg : public CProgressPanel {
  Q_OBJECT

public:
  // callback must outlive the panel.
  CBuildDirectoryDlg(CDRMainFrame* frame, CDIRBuildCallback* callback);

  QString StageText() const;
  QString ElapsedText() const;

protected:
  void LayoutPanel(int width) override;
  void OnCancel() override;

private:
  void ShowState();

  CDIRBuildCallback* callback_;
  QLabel* stage_;
  QLabel* elapsedLabel_;
  QLabel* elapsed_;
  QTimer timer_;
};
