/*
 * Runs the save of every ticked file system behind the modal saving window and keeps its labels
 * current. RunSave sizes the bar from the tree statistics, starts a timer and hands a RecoveryJob
 * to RecoverTickedRoots, whose progress arrives through callback_ into the progress methods. Those
 * methods change the counters under lock_ and queue a Refresh through throttle_. The timer
 * refreshes once a full second has passed without a refresh, so the clocks keep moving during a
 * long file. Cancel sets a flag that every progress method returns as -1, and the job's status
 * then tells RunSave how the run ended.
 */
#include "ui/saving/RecoveringDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"
#include "ui/saving/SavingTexts.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/TimeText.h"

CRecoveringDlg::CRecoveringDlg(QWidget* parent, CFileSystemNode* root, IStorageDev* device, const QString& target,
                               Clock clock)
    : QDialog(parent),
      root_(root),
      device_(device),
      target_(target),
      clock_(clock ? std::move(clock) : SteadyMs),
      callback_(this) {
  setWindowTitle(UiText(qm::text::kSavingFiles));
  setModal(true);
  setFixedSize(470, 186);

  auto* grid = new QGridLayout(this);
  // Adds a caption and a value label side by side and returns the value label, which Refresh
  // rewrites.
  auto addPair = [&](int row, int column, int label, const QString& value) {
    grid->addWidget(new QLabel(UiText(label), this), row, column);
    auto* shown = new QLabel(value, this);
    grid->addWidget(shown, row, column + 1);
    return shown;
  };
  estimate_ = addPair(0, 0, qm::text::kEstimatedTimeLeft1192, QStringLiteral("00:00:00"));
  saved_ = addPair(0, 2, qm::text::kSavedDataSize, QStringLiteral("0"));
  elapsed_ = addPair(1, 0, qm::text::kElapsedTime, QStringLiteral("00:00:00"));
  total_ = addPair(1, 2, qm::text::kTotalDataSize, QStringLiteral("0"));
  grid->addWidget(new QLabel(UiText(qm::text::kSavingFileName), this), 2, 0);
  fileName_ = new QLabel(QStringLiteral("0"), this);
  // Plain text, so a file name containing markup characters is shown exactly as written.
  fileName_->setTextFormat(Qt::PlainText);
  fileName_->setMinimumWidth(10);
  grid->addWidget(fileName_, 2, 1, 1, 3);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  grid->addWidget(bar_, 3, 0, 1, 4);
  cancel_ = new QPushButton(UiText(qm::text::kCancel2105), this);
  cancel_->setAutoDefault(false);
  grid->addWidget(cancel_, 4, 3, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  connect(cancel_, &QPushButton::clicked, this, &CRecoveringDlg::OnCancel);

  timer_.setInterval(static_cast<int>(kRefreshMs));
  // Runs on the dialog's thread. When the gap has passed (at exactly 1000 ms with this throttle),
  // it refreshes directly without going through Claim, so the clocks advance even while no
  // progress arrives.
  connect(&timer_, &QTimer::timeout, this, [this] {
    bool due;
    {
      std::lock_guard<std::mutex> hold(lock_);
      due = throttle_.Due(clock_());
    }
    if (due) Refresh();
  });
}

bool CRecoveringDlg::RunSave() {
  TreeStatistics stats;
  root_->GetTreeStatistics(&stats);
  // The range is derived from the checked bytes, and Refresh sets the position from the saved
  // bytes through SavingProgressPosition.
  bar_->setRange(0, SavingProgressRange(stats.checkedBytes));
  bar_->setValue(0);
  show();
  timer_.start();
  // Primes the counters with the checked totals through the same callback the writer uses.
  callback_.BeginRecovery(static_cast<int>(stats.checkedFiles), stats.checkedBytes);

  // One job for the whole run, so that it holds how every file ended.
  job_ = RecoveryJob{};
  job_.callback = &callback_;
  job_.device = device_;
  job_.sortCarvedByDate = sortCarvedByDate_;
  // After a cancel the next file system would only get an empty folder:
  // the walk stops there.
  std::vector<std::string> made;
  RecoverTickedRoots(job_, root_, target_.toStdString(), &made);
  for (const std::string& folder : made) folders_ << QString::fromStdString(folder);
  // The last folder reported becomes LastFolder(). When none was made, it keeps its earlier value.
  if (!made.empty()) lastFolder_ = folders_.back();
  // Success is judged by the job's status as the writer left it, not by cancelled_.
  const bool cancelled = job_.status == RECOVER_CANCELLED;
  // The timer is stopped first, then one more direct refresh makes the labels show the final
  // counters before the window hides.
  timer_.stop();
  Refresh();
  hide();
  return !cancelled;
}

int CRecoveringDlg::BeginRecovery(int fileCount, uint64_t byteCount) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Records the totals and restarts the gap from this tick.
    fileCount_ = fileCount;
    totalBytes_ = byteCount;
    startTick_ = clock_();
    throttle_.Start(startTick_);
  }
  // Queued outside the throttle, so the totals show at once. AfterOperation then mostly just
  // reports a cancel, since the gap has only just restarted.
  QMetaObject::invokeMethod(this, &CRecoveringDlg::Refresh, Qt::QueuedConnection);
  return AfterOperation();
}

int CRecoveringDlg::FileDone(int n) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    filesDone_ += n;
  }
  return AfterOperation();
}

int CRecoveringDlg::BytesWritten(uint64_t n) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    savedBytes_ += n;
  }
  return AfterOperation();
}

int CRecoveringDlg::BytesUnwritten(uint64_t n) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Clamped at zero: 100 saved with 150 unwritten leaves 0 rather than wrapping.
    savedBytes_ -= std::min(n, savedBytes_);
  }
  return AfterOperation();
}

int CRecoveringDlg::SetCurrentFile(const wchar_t* name) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A null name is taken as empty, which Refresh does not put on the label.
    currentFile_ = QString::fromWCharArray(name ? name : L"");
  }
  return AfterOperation();
}

int CRecoveringDlg::Poll() { return AfterOperation(); }

int CRecoveringDlg::AfterOperation() {
  bool queue = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // At most one Refresh waits in the queue: Claim marks it queued until Refresh calls Shown, and
    // it does not read the clock while one is waiting.
    queue = throttle_.Claim(clock_);
  }
  if (queue) QMetaObject::invokeMethod(this, &CRecoveringDlg::Refresh, Qt::QueuedConnection);
  return cancelled_.load() ? -1 : 0;
}

void CRecoveringDlg::Refresh() {
  uint64_t total, saved;
  int64_t elapsed;
  QString name;
  {
    // The counters are copied under the lock and the widgets are set outside it, so the writer
    // waits only for the copy.
    std::lock_guard<std::mutex> hold(lock_);
    const int64_t now = clock_();
    throttle_.Shown(now);
    total = totalBytes_;
    saved = savedBytes_;
    elapsed = now - startTick_;
    name = currentFile_;
  }
  bar_->setValue(SavingProgressPosition(saved, total));
  elapsed_->setText(HmsText(elapsed));
  estimate_->setText(SavingEstimateText(total, saved, elapsed));
  saved_->setText(SavingSizeText(saved));
  total_->setText(SavingSizeText(total));
  // An empty name leaves the last shown name on the label. A name is elided in the middle to the
  // label's width, while the tooltip takes the full current name, empty included.
  if (!name.isEmpty()) fileName_->setText(fontMetrics().elidedText(name, Qt::ElideMiddle, fileName_->width()));
  fileName_->setToolTip(name);
}

void CRecoveringDlg::OnCancel() {
  // Asks before cancelling; answering No leaves the run going.
  QMessageBox box(QMessageBox::Question, ProductName(), UiText(qm::text::kQuitSaving),
                  QMessageBox::Yes | QMessageBox::No, this);
  if (box.exec() == QMessageBox::Yes) ConfirmCancel();
}

void CRecoveringDlg::ConfirmCancel() {
  // The flag is all the writer sees. Disabling the button also makes a later Escape do nothing in
  // keyPressEvent.
  cancelled_.store(true);
  setWindowTitle(UiText(qm::text::kCancelling2116));
  cancel_->setEnabled(false);
}

QString CRecoveringDlg::EstimateText() const { return estimate_->text(); }
QString CRecoveringDlg::ElapsedText() const { return elapsed_->text(); }
QString CRecoveringDlg::SavedText() const { return saved_->text(); }
QString CRecoveringDlg::TotalText() const { return total_->text(); }
// Returns the tooltip, which holds the full name rather than the possibly elided label text.
QString CRecoveringDlg::FileNameText() const { return fileName_->toolTip(); }

void CRecoveringDlg::keyPressEvent(QKeyEvent* event) {
  // Neither key may end the run without the question: Escape asks as
  // Cancel does, Enter does nothing.
  const int key = event->key();
  if (key == Qt::Key_Escape && cancel_->isEnabled()) {
    event->accept();
    OnCancel();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The window's close button is ignored, so the window closes only when RunSave hides it.
void CRecoveringDlg::closeEvent(QCloseEvent* event) { event->ignore(); }
