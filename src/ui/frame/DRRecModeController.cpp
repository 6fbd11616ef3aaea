/*
 * Keeps the page stack as guarded pointers. Pushing hides the old top page. Popping and returning
 * home show the page below again and queue the removed pages for deletion through the frame's
 * event loop. Pages destroyed elsewhere become null entries, and each step skips them.
 */
#include "ui/frame/DRRecModeController.h"

#include <QApplication>
#include <QMetaObject>

#include "fs/ScanOptions.h"
#include "ui/frame/DRPage.h"

CDRRecModeController::~CDRRecModeController() {
  while (!pages_.empty()) {
    // A page already destroyed elsewhere leaves a null pointer here, and deleting null does
    // nothing.
    delete pages_.back().data();
    pages_.pop_back();
  }
}

void CDRRecModeController::SetMode(int mode) {
  mode_ = mode;
  GetScanOptions().ResetRawFileTypes();
}

void CDRRecModeController::PushPage(QWidget* page) {
  if (QWidget* top = TopPage()) top->hide();
  // A new page takes its parent's size, or keeps its own size when it has no parent.
  page->setGeometry(QRect(QPoint(0, 0), page->parentWidget() ? page->parentWidget()->size() : page->size()));
  pages_.emplace_back(page);
}

void CDRRecModeController::PopPage() {
  if (pages_.empty()) return;
  QWidget* removed = pages_.back().data();
  pages_.pop_back();
  if (QWidget* top = TopPage()) ShowAgain(top);
  if (removed) DestroyLater(removed);
}

void CDRRecModeController::ReturnHome() {
  if (pages_.empty()) return;
  // The home page is shown first; the pages above it are then removed from the top down.
  ShowAgain(pages_.front().data());
  while (pages_.size() > 1) {
    if (QWidget* page = pages_.back().data()) DestroyLater(page);
    pages_.pop_back();
  }
}

void CDRRecModeController::ShowAgain(QWidget* page) {
  if (!page) return;
  page->setGeometry(frame_->rect());
  page->show();
  // repaint paints the page immediately instead of waiting for a queued update.
  page->repaint();
  if (auto* drPage = qobject_cast<CDRPage*>(page)) drPage->OnPageReactivated();
}

void CDRRecModeController::DestroyLater(QWidget* page) {
  page->hide();
  QMetaObject::invokeMethod(
      frame_,
      [gone = QPointer<QWidget>(page)] {
        if (!gone) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        delete gone.data();
        QApplication::restoreOverrideCursor();
      },
      Qt::QueuedConnection);
}
