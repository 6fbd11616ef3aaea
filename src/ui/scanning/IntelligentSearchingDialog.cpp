/*
 * Builds the scan panel on top of CProgressPanel: labels for elapsed time and time left, a bar
 * driven by the callback's signals, and a one-second timer that advances an hours, minutes and
 * seconds count. Cancel asks first, then stops the scan through the callback and disables itself
 * so it cannot be asked again.
 */
#include "ui/scanning/IntelligentSearchingDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include "app/TextIds.h"
#include "ui/scanning/IntelligentSearchCallback.h"
#include "ui/widgets/TimeText.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"

CIntelligentSearchingDialog::CIntelligentSearchingDialog(CDRMainFrame* frame, CIntelligentSearchCallback* callback)
    : CProgressPanel(frame, UiText(qm::text::kFullScan)), callback_(callback) {
  elapsedLabel_ = MakeLabel(UiText(qm::text::kElapsedTime));
  elapsed_ = MakeLabel(HmsText(0));
  estimateLabel_ = MakeLabel(UiText(qm::text::kEstimatedTimeLeft1013));
  estimate_ = MakeLabel(UiText(qm::text::kCalculating318));
  estimate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A new range puts the bar back at zero; until then it keeps the busy range 0..0 the base class
  // gave it.
  connect(callback, &CIntelligentSearchCallback::rangeChanged, this, [this](int maximum) {
    Bar()->setRange(0, maximum);
    Bar()->setValue(0);
  });
  connect(callback, &CIntelligentSearchCallback::progressChanged, this, &CIntelligentSearchingDialog::ShowProgress);
  connect(&timer_, &QTimer::timeout, this, &CIntelligentSearchingDialog::Tick);
  timer_.start(1000);
  LayoutPanel(width());
  show();
}

QString CIntelligentSearchingDialog::ElapsedText() const { return elapsed_->text(); }

QString CIntelligentSearchingDialog::EstimateText() const { return estimate_->text(); }

void CIntelligentSearchingDialog::ShowProgress(int barPosition, const QString& estimate) {
  Bar()->setValue(barPosition);
  // An empty estimate, sent while nothing is done yet, leaves the previous text in place, which is
  // at first the calculating message.
  if (!estimate.isEmpty()) estimate_->setText(estimate);
}

void CIntelligentSearchingDialog::Tick() {
  // Seconds carry into minutes and minutes into hours, so 0:59:59 ticks to 1:00:00; the total is
  // then rebuilt in milliseconds for HmsText.
  if (++seconds_ == 60) {
    seconds_ = 0;
    if (++minutes_ == 60) {
      minutes_ = 0;
      ++hours_;
    }
  }
  elapsed_->setText(HmsText((hours_ * 3600LL + minutes_ * 60LL + seconds_) * 1000));
}

void CIntelligentSearchingDialog::LayoutPanel(int width) {
  const int labelWidth = elapsedLabel_->sizeHint().width();
  elapsedLabel_->setGeometry(18, 24, labelWidth, 18);
  elapsed_->setGeometry(18 + labelWidth + 6, 24, 90, 18);
  // The time-left caption starts 350 pixels from the right edge, and its value ends 140 pixels
  // from it, to the left of the Cancel button.
  estimateLabel_->setGeometry(width - 350, 24, estimateLabel_->sizeHint().width(), 18);
  estimate_->setGeometry(width - 140 - 90, 24, 90, 18);
}

void CIntelligentSearchingDialog::OnCancel() {
  QMessageBox box(QMessageBox::Question, UiText(qm::text::kScanningInProgress), UiText(qm::text::kDoYouWantToStop),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  // Only an explicit Yes stops the scan; No is the default button, so pressing Enter keeps
  // scanning.
  if (box.exec() != QMessageBox::Yes) return;
  callback_->Cancel();
  CancelButton()->setEnabled(false);
  SetTitle(UiText(qm::text::kCancelling187));
}
