// The panel of one run of the imager over the home page: the progress bar,
// a line with what was rescued, what is unreadable, the speed and the
// times, and a strip with the map of the device. Cancel stops the run (the
// image and its map stay consistent, so the same file chosen again goes
// on). At the end the panel says how it went and offers "Scan the image
// now" and "Close".
#pragma once

#include <string>
#include <vector>

#include "storage/DiskImager.h"
#include "storage/ImagingJob.h"
#include "ui/ProgressPanel.h"
#include "ui/devices/ImagerCallback.h"

class CRescueMapStrip;
class QLabel;

class CImagingPanel : public CProgressPanel {
  Q_OBJECT

public:
  static constexpr int kPanelHeight = 112;
  enum Choice { CHOICE_CLOSE, CHOICE_SCAN };

  explicit CImagingPanel(CDRMainFrame* frame);
  ~CImagingPanel() override;

  // Runs the imager over job on a worker while the events are pumped, then
  // shows the outcome.
  qm::ImagerResult Run(IStorageDev* source, qm::ImagingJob& job, const std::vector<std::string>& heading,
                       qm::ImagerOptions options = {});
  // Waits for "Scan the image now" or "Close".
  Choice WaitForChoice();

  QString StatusText() const;
  QString OutcomeText() const;
  CRescueMapStrip* Strip() const { return strip_; }
  WizardButton* ScanButton() const { return scan_; }
  WizardButton* CloseButton() const { return close_; }

protected:
  void LayoutPanel(int width) override;
  void OnCancel() override;

private:
  void ShowProgress(const qm::ImagerProgress& progress, const std::vector<qm::RescueBlock>& blocks);
  void ShowOutcome(qm::ImagerResult result, int systemError, const qm::ImagerProgress& last);

  CImagerCallback callback_;
  QLabel* status_;
  QLabel* outcome_;
  CRescueMapStrip* strip_;
  WizardButton* scan_;
  WizardButton* close_;
  qm::ImagerProgress last_;
};
