/*
 * Runs the top-level window around a page controller. It installs the event pump used during
 * engine work and resizes the top page with the window. It tracks one progress panel at a time:
 * while the panel runs, the pages are disabled and closing is refused, and a visible panel is
 * hidden while the window is minimised. Closing also asks the top wizard page through
 * ConfirmLeave, then saves the window geometry.
 */
#include "ui/frame/DRMainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "fs/WorkerPump.h"
#include "ui/frame/BasePage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/widgets/LayoutMemory.h"

CDRMainFrame::CDRMainFrame(QWidget* parent) : QWidget(parent) {
  setMinimumSize(kMinWidth, kMinHeight);
  // Engine workers run while this thread keeps the windows alive.
  SetPumpFunction([] { QCoreApplication::processEvents(); });
}

CDRMainFrame::~CDRMainFrame() {
  // The pump is cleared first, and then the controller, with the pages it owns, is destroyed
  // explicitly before the QWidget base.
  SetPumpFunction({});
  controller_.reset();
}

void CDRMainFrame::SetController(std::unique_ptr<CDRRecModeController> controller) {
  controller_ = std::move(controller);
}

void CDRMainFrame::BeginProgress(QWidget* panel) {
  // A second BeginProgress replaces the tracked panel, and only that latest panel can end the
  // progress.
  progress_ = panel;
  SetPagesEnabled(false);
}

void CDRMainFrame::EndProgress(QWidget* panel) {
  // An EndProgress call from any panel other than the current one is ignored.
  if (progress_ != panel) return;
  progress_ = nullptr;
  parked_ = nullptr;
  SetPagesEnabled(true);
  // A minimised window stays minimised and is not raised.
  if (!isMinimized()) {
    raise();
    activateWindow();
  }
}

void CDRMainFrame::SetPagesEnabled(bool enabled) {
  if (!controller_) return;
  for (int i = 0; i < controller_->PageCount(); ++i) {
    if (QWidget* page = controller_->Page(i)) page->setEnabled(enabled);
  }
}

void CDRMainFrame::resizeEvent(QResizeEvent*) {
  // Only the top page is resized here; a lower page gets the frame size again when ShowAgain
  // brings it back.
  if (QWidget* top = controller_ ? controller_->TopPage() : nullptr) top->resize(size());
}

void CDRMainFrame::closeEvent(QCloseEvent* event) {
  // A scan or build in progress ends through its own Cancel.
  if (ProgressRunning()) {
    event->ignore();
    return;
  }
  if (auto* page = qobject_cast<CBasePage*>(controller_ ? controller_->TopPage() : nullptr)) {
    if (!page->ConfirmLeave()) {
      event->ignore();
      return;
    }
  }
  KeepLayout(QStringLiteral("window"), saveGeometry());
  event->accept();
}

void CDRMainFrame::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    if (isMinimized()) {
      // Only a visible panel is parked, so a panel that was already hidden stays hidden on
      // restore.
      if (progress_ && progress_->isVisible()) {
        progress_->hide();
        parked_ = progress_;
      }
    } else if (parked_) {
      parked_->show();
      parked_ = nullptr;
    }
  }
  QWidget::changeEvent(event);
}
