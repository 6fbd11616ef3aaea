/*
 * Shows a tree build's progress from the callback it is given. The callback's stateChanged signal
 * leads to a fresh Snapshot shown in the labels and the bar. A one-second timer makes the callback
 * refresh its elapsed text, which in turn can send that signal.
 */
#include "ui/scanning/BuildDirectoryDlg.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include "app/TextIds.h"
#include "ui/scanning/DIRBuildCallback.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"

CBuildDirectoryDlg::CBuildDirectoryDlg(CDRMainFrame* frame, CDIRBuildCallback* callback)
    : CProgressPanel(frame, UiText(qm::text::kBuildingDirectoryTree2017)), callback_(callback) {
  stage_ = MakeLabel(QString());
  elapsedLabel_ = MakeLabel(UiText(qm::text::kElapsedTime));
  elapsed_ = MakeLabel(QString());
  elapsed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(callback, &CDIRBuildCallback::stateChanged, this, &CBuildDirectoryDlg::ShowState);
  // Each tick asks the callback to refresh its elapsed text. The panel redraws only when that
  // refresh emits stateChanged.
  connect(&timer_, &QTimer::timeout, callback, &CDIRBuildCallback::RefreshElapsed);
  timer_.start(1000);
  // Shows the callback's state as it stands, before any signal arrives.
  ShowState();
  LayoutPanel(width());
  show();
}

QString CBuildDirectoryDlg::StageText() const { return stage_->text(); }

QString CBuildDirectoryDlg::ElapsedText() const { return elapsed_->text(); }

void CBuildDirectoryDlg::ShowState() {
  const CDIRBuildCallback::State state = callback_->Snapshot();
  stage_->setText(state.stage);
  Bar()->setRange(0, state.barMaximum);
  Bar()->setValue(state.barPosition);
  elapsed_->setText(state.elapsed);
}

void CBuildDirectoryDlg::LayoutPanel(int width) {
  // Example at width 600: the stage gets 294 pixels, the caption starts at 320, and the time fills
  // 390 to 460.
  stage_->setGeometry(18, 24, std::max(0, width - 280 - 18 - 8), 18);
  elapsedLabel_->setGeometry(width - 280, 24, elapsedLabel_->sizeHint().width(), 18);
  elapsed_->setGeometry(width - 140 - 70, 24, 70, 18);
}

void CBuildDirectoryDlg::OnCancel() {
  QMessageBox box(QMessageBox::Question, ProductName(), UiText(qm::text::kAbortBuilding),
                  QMessageBox::Yes | QMessageBox::No, this);
  if (box.exec() != QMessageBox::Yes) return;
  callback_->Cancel();
  // Disabled so the question is not asked again while the build winds down.
  CancelButton()->setEnabled(false);
  SetTitle(UiText(qm::text::kCancelling109));
}
