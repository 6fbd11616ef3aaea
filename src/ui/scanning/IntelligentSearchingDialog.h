// The scan panel ("Full Scan"): the progress bar, the elapsed time counted
// by a one-second timer, the time left, and Cancel, which asks before it
// stops the scan.
#pragma once

#include <QTimer>

#include "ui/scanning/ProgressPanel.h"

class CIntelligentSearchCallback;

class CIntelligentSearchingDialog : public CProgressPanel {
  Q_OBJECT

public:
  // callback must outlive the panel.
  CIntelligentSearchingDialog(CDRMainFrame* frame, CIntelligentSearchCallback* callback);

  QString ElapsedText() const;
  QString EstimateText() const;
  // The one-second tick of the elapsed time.
  void Tick();

protected:
  void LayoutPanel(int width) override;
  void OnCancel() override;

private:
  void ShowProgress(int barPosition, const QString& estimate);

  CIntelligentSearchCallback* callback_;
  QLabel* elapsedLabel_;
  QLabel* elapsed_;
  QLabel* estimateLabel_;
  QLabel* estimate_;
  QTimer timer_;
  int hours_ = 0;
  int minutes_ = 0;
  int seconds_ = 0;
};
