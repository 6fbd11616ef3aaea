/*
 * Runs the save of one file behind a small modal progress window. RunSave shows the window, primes
 * the counters, then calls RecoverOneFile, which reports back through callback_ into the progress
 * methods. Those methods update the counters under lock_ and, through throttle_, queue at most one
 * Refresh at a time, and none sooner than 500 ms after the last. Refresh copies the counters under
 * the lock and shows the remaining time, a percent bar and the file name as the title. Abort only
 * sets a flag, which most progress methods return as -1.
 */
#include "ui/saving/RBClickRecoverFileDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "scan/RecoverOneFile.h"
#include "ui/saving/SavingTexts.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/TimeText.h"

// An empty clock falls back to SteadyMs. The title starts as a fixed text until a refresh shows
// the name passed to SetCurrentFile.
CRBClickRecoverFileDlg::CRBClickRecoverFileDlg(QWidget* parent, IStorageDev* device, CFileNode* node,
                                               const QString& path, Clock clock)
    : QDialog(parent),
      device_(device),
      node_(node),
      path_(path),
      clock_(clock ? std::move(clock) : SteadyMs),
      callback_(this),
      title_(UiText(qm::text::kRecover2110)) {
  setWindowTitle(UiText(qm::text::kRecovering));
  setModal(true);
  setFixedSize(376, 93);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(UiText(qm::text::kRemainingTime), this), 0, 0);
  remaining_ = new QLabel(this);
  grid->addWidget(remaining_, 0, 1);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  // The bar runs in percent, which is what Refresh computes.
  bar_->setRange(0, 100);
  grid->addWidget(bar_, 1, 0, 1, 2);
  abort_ = new QPushButton(UiText(qm::text::kAbort), this);
  abort_->setAutoDefault(false);
  grid->addWidget(abort_, 1, 2);
  grid->setColumnStretch(1, 1);
  connect(abort_, &QPushButton::clicked, this, &CRBClickRecoverFileDlg::Abort);
}

bool CRBClickRecoverFileDlg::RunSave() {
  const IFileProperties* record = node_->GetRecord();
  show();
  // The counters and the title are primed here, before the writer starts, from the record's size
  // and name. A node without a record starts at zero bytes with an empty name.
  BeginRecovery(record ? record->GetSize() : 0);
  SetCurrentFile(record ? record->GetName() : L"");
  // Only a return of 1 counts as written.
  const bool written = RecoverOneFile(&callback_, device_, node_, path_.toStdString(), &outcome_) == 1;
  if (written) {
    bar_->setValue(100);
    hide();
    return true;
  }
  hide();
  // An abort ends silently. Only a failure the user did not ask for gets a warning, which carries
  // the reason from FailureText unless the outcome names none (FAIL_NONE).
  if (!cancelled_.load()) {
    const QString text = outcome_.reason == FAIL_NONE ? UiText(qm::text::kFailedToRecoverThisFile196)
                                                      : FillText(qm::text::kFailedToRecoverThisFile3060,
                                                                 {QString::fromStdString(FailureText(outcome_))});
    QMessageBox box(QMessageBox::Warning, ProductName(), text, QMessageBox::Ok, parentWidget());
    box.exec();
  }
  return false;
}

int CRBClickRecoverFileDlg::BeginRecovery(uint64_t byteCount) {
  std::lock_guard<std::mutex> hold(lock_);
  // Resets the run: the saved bytes go back to zero and the throttle's gap counts from this tick.
  // The bar, the remaining time and the title are reset on the dialog's thread through a queued
  // call, because this may run on the writer's thread.
  totalBytes_ = byteCount;
  savedBytes_ = 0;
  startTick_ = clock_();
  throttle_.Start(startTick_);
  QMetaObject::invokeMethod(
      this,
      [this] {
        bar_->setValue(0);
        remaining_->clear();
        setWindowTitle(title_);
      },
      Qt::QueuedConnection);
  return cancelled_.load() ? -1 : 0;
}

int CRBClickRecoverFileDlg::SetCurrentFile(const wchar_t* name) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    title_ = QString::fromWCharArray(name ? name : L"");
  }
  // Only stores the name. Passing false claims no refresh, so the title changes at the next
  // refresh brought on by written bytes.
  return AfterOperation(false);
}

int CRBClickRecoverFileDlg::BytesWritten(uint64_t n) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    savedBytes_ += n;
  }
  return AfterOperation(true);
}

int CRBClickRecoverFileDlg::BytesUnwritten(uint64_t n) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Taking back more than was counted stops at zero: 100 saved and 150 unwritten leaves 0, not a
    // wrapped value.
    savedBytes_ -= std::min(n, savedBytes_);
  }
  return AfterOperation(true);
}

int CRBClickRecoverFileDlg::FileDone() {
  QMetaObject::invokeMethod(this, [this] { bar_->setValue(100); }, Qt::QueuedConnection);
  // The file is whole: no cancel can spoil it any more.
  return 0;
}

// Checks for an abort only; no refresh is claimed.
int CRBClickRecoverFileDlg::Poll() { return AfterOperation(false); }

int CRBClickRecoverFileDlg::AfterOperation(bool refreshDue) {
  bool queue = false;
  if (refreshDue) {
    std::lock_guard<std::mutex> hold(lock_);
    // Claim reads the clock only when nothing is queued. This throttle's test is strict: bytes
    // arriving 500 ms after the last refresh queue nothing, while bytes at 501 ms do.
    queue = throttle_.Claim(clock_);
  }
  if (queue) QMetaObject::invokeMethod(this, &CRBClickRecoverFileDlg::Refresh, Qt::QueuedConnection);
  return cancelled_.load() ? -1 : 0;
}

void CRBClickRecoverFileDlg::Refresh() {
  uint64_t total, saved;
  int64_t elapsed;
  QString title;
  {
    // The counters are copied and the refresh is marked as shown under the lock. The widgets are
    // then set outside it, so the writer is not held up by widget work.
    std::lock_guard<std::mutex> hold(lock_);
    const int64_t now = clock_();
    throttle_.Shown(now);
    total = totalBytes_;
    saved = savedBytes_;
    elapsed = now - startTick_;
    title = title_;
  }
  remaining_->setText(OneFileEstimateText(total, saved, elapsed));
  // Shows the percent of the total, with saved clamped to it: 500 of 2000 bytes gives 25, and an
  // empty file shows 100.
  bar_->setValue(total ? static_cast<int>(std::min<uint64_t>(saved, total) * 100 / total) : 100);
  // Once aborted, the file name no longer replaces the aborting title.
  if (!cancelled_.load()) setWindowTitle(title);
}

void CRBClickRecoverFileDlg::Abort() {
  // No question is asked here. The flag makes the next progress call return -1, and the disabled
  // button cannot be pressed a second time.
  cancelled_.store(true);
  setWindowTitle(UiText(qm::text::kAborting));
  abort_->setEnabled(false);
}

QString CRBClickRecoverFileDlg::RemainingText() const { return remaining_->text(); }

void CRBClickRecoverFileDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Return, Enter and Escape are swallowed, so none of them can close the dialog or press Abort.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The window's close button is ignored. Since reject() does nothing, only RunSave hides the
// dialog.
void CRBClickRecoverFileDlg::closeEvent(QCloseEvent* event) { event->ignore(); }
