/*
 * Drives one imaging run on screen. The constructor builds the labels, the map strip and the
 * hidden end buttons, and scales the bar to 1000 steps. Run starts the imager, and each report
 * reaches ShowProgress through callback_ on the user-interface thread, which keeps the latest
 * figures in last_. When the imager returns, ShowOutcome swaps Cancel for Scan and Close.
 * WaitForChoice must follow to learn which of the two the user clicked.
 */
#include "ui/devices/ImagingPanel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <cstring>

#include "fs/WorkerPump.h"
#include "ui/SizeText.h"
#include "ui/UiStyle.h"
#include "ui/UiText.h"
#include "ui/WizardButton.h"
#include "ui/widgets/RescueMapStrip.h"

namespace {

constexpr int kTextClose = 2018;
constexpr int kTextTitle = 3403;
constexpr int kTextComplete = 3404;
constexpr int kTextStopped = 3405;
constexpr int kTextScanNow = 3406;
constexpr int kTextStatus = 3407;
constexpr int kTextCalculating = 3409;
constexpr int kTextWriteFailed = 3423;
constexpr int kTextMapFailed = 3424;
constexpr int kTextSourceGone = 3425;
constexpr int kTextResumed = 3426;
constexpr int kTextStoppedHint = 3427;
constexpr int kTextAllRead = 3428;
constexpr int kTextUnreadable = 3429;
constexpr int kTextStopping = 3430;

constexpr int kBarSteps = 1000;
constexpr int kScanCommand = 3406;
constexpr int kCloseCommand = 2018;

// Formats seconds as hours:minutes:seconds and clamps negatives to zero; 3725.9 seconds truncates
// to 3725 and reads 01:02:05.
QString Clock(double seconds) {
  const auto s = static_cast<long long>(seconds < 0 ? 0 : seconds);
  return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

CImagingPanel::CImagingPanel(CDRMainFrame* frame)
    : CProgressPanel(frame, UiText(kTextTitle), kPanelHeight),
      callback_([this](const qm::ImagerProgress& p, const std::vector<qm::RescueBlock>& blocks) {
        ShowProgress(p, blocks);
      }) {
  status_ = MakeLabel(QString());
  outcome_ = MakeLabel(QString());
  strip_ = new CRescueMapStrip(this);
  scan_ = new WizardButton(kScanCommand, UiText(kTextScanNow), QString(), this);
  scan_->SetImages(176, 177);
  scan_->setFont(TahomaFont(12));
  close_ = new WizardButton(kCloseCommand, UiText(kTextClose), QString(), this);
  close_->setFont(TahomaFont(12));
  scan_->hide();
  close_->hide();
  Bar()->setRange(0, kBarSteps);
  Bar()->setValue(0);
  LayoutPanel(width());
  show();
}

CImagingPanel::~CImagingPanel() = default;

QString CImagingPanel::StatusText() const { return status_->text(); }

QString CImagingPanel::OutcomeText() const { return outcome_->text(); }

void CImagingPanel::ShowProgress(const qm::ImagerProgress& p, const std::vector<qm::RescueBlock>& blocks) {
  last_ = p;
  // With a zero total the bar is left as it is, which avoids a division by zero. Otherwise the
  // share tried is scaled to 1000 steps in long double so the product cannot overflow; 1500 bytes
  // tried of 2000 gives 750.
  if (p.totalBytes) {
    const uint64_t tried = p.totalBytes - p.pendingBytes;
    Bar()->setValue(static_cast<int>(static_cast<long double>(tried) * kBarSteps / p.totalBytes));
  }
  // A negative estimate shows the calculating text instead of a clock.
  const QString left = p.secondsLeft < 0 ? UiText(kTextCalculating) : Clock(p.secondsLeft);
  status_->setText(UiText(kTextStatus)
                       .arg(SizeText(p.rescuedBytes), SizeText(p.totalBytes), SizeText(p.badBytes))
                       .arg(p.badAreas)
                       .arg(SizeText(static_cast<uint64_t>(p.bytesPerSecond)), Clock(p.seconds), left));
  strip_->SetBlocks(blocks);
}

qm::ImagerResult CImagingPanel::Run(IStorageDev* source, qm::ImagingJob& job, const std::vector<std::string>& heading,
                                    qm::ImagerOptions options) {
  if (job.resumed) outcome_->setText(UiText(kTextResumed));
  // The strip shows the job's map before the first report arrives.
  strip_->SetBlocks(job.map.Blocks());
  qm::DiskImager imager(source, &job.image, &job.map, job.mapPath, heading, options, &callback_);
  qm::ImagerResult result = qm::ImagerResult::FINISHED;
  // When RunOnWorkerAndPump returns false, the imager runs on this thread instead.
  if (!RunOnWorkerAndPump([&] { result = imager.Run(); })) result = imager.Run();
  // The last report is still queued.
  QCoreApplication::sendPostedEvents(&callback_);
  // After the queued reports are delivered, last_ holds the final figures, including the
  // unreadable byte count.
  ShowOutcome(result, imager.SystemError(), last_);
  return result;
}

void CImagingPanel::ShowOutcome(qm::ImagerResult result, int systemError, const qm::ImagerProgress& last) {
  // Only FINISHED gets the completion title; every other result is shown as stopped.
  SetTitle(UiText(result == qm::ImagerResult::FINISHED ? kTextComplete : kTextStopped));
  QString text;
  switch (result) {
    case qm::ImagerResult::FINISHED:
      // A finished run with unreadable bytes reports their size; otherwise it says all was read.
      text = last.badBytes ? UiText(kTextUnreadable).arg(SizeText(last.badBytes)) : UiText(kTextAllRead);
      break;
    case qm::ImagerResult::STOPPED: text = UiText(kTextStoppedHint); break;
    case qm::ImagerResult::WRITE_FAILED:
      text = UiText(kTextWriteFailed).arg(QString::fromLocal8Bit(std::strerror(systemError)));
      break;
    case qm::ImagerResult::MAP_FAILED:
      text = UiText(kTextMapFailed).arg(QString::fromLocal8Bit(std::strerror(systemError)));
      break;
    case qm::ImagerResult::SOURCE_GONE: text = UiText(kTextSourceGone); break;
  }
  outcome_->setText(text);
  outcome_->setToolTip(text);
  CancelButton()->hide();
  scan_->show();
  close_->show();
  scan_->setFocus();
}

CImagingPanel::Choice CImagingPanel::WaitForChoice() {
  QEventLoop loop;
  // The loop is the context of both connections, so they are dropped when the loop goes out of
  // scope.
  connect(scan_, &WizardButton::clicked, &loop, [&loop] { loop.exit(CHOICE_SCAN); });
  connect(close_, &WizardButton::clicked, &loop, [&loop] { loop.exit(CHOICE_CLOSE); });
  // Any exit code other than CHOICE_SCAN counts as Close.
  return loop.exec() == CHOICE_SCAN ? CHOICE_SCAN : CHOICE_CLOSE;
}

void CImagingPanel::LayoutPanel(int width) {
  // The buttons sit in a 161-pixel right column that the strip and the outcome stop short of; at
  // width 800 the strip spans 16 to 638 and the buttons start at 639.
  status_->setGeometry(18, 24, width - 36, 18);
  strip_->setGeometry(16, 76, width - 178, 12);
  outcome_->setGeometry(18, 90, width - 186, 18);
  scan_->setGeometry(width - 161, 42, 150, 28);
  close_->setGeometry(width - 161, 76, 150, 28);
}

void CImagingPanel::OnCancel() {
  // The callback's next report sees the flag and returns -1. Cancel is disabled so it cannot be
  // pressed twice, and the title says stopping until ShowOutcome replaces it.
  callback_.Cancel();
  CancelButton()->setEnabled(false);
  SetTitle(UiText(kTextStopping));
}
