/*
 * Base panel for long-running work, laid over the lower part of the main frame. The constructor
 * shows a mask over the frame, filters the frame's and the whole application's events, and
 * registers the panel with the frame. The destructor removes the application filter, deletes the
 * mask and ends the frame's progress. Subclasses place their own controls in LayoutPanel, which
 * runs on each resize after the shared title, bar and Cancel button are placed, and they react to
 * Cancel in OnCancel.
 */
#include "ui/scanning/ProgressPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "app/TextIds.h"
#include "ui/frame/DRMainFrame.h"
#include "ui/frame/MaskWnd.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"

namespace {

constexpr int kCancelCommand = 2;

// Only key events carry a key, so every other type is rejected before the cast.
bool IsEnterOrEscape(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
      event->type() != QEvent::ShortcutOverride) {
    return false;
  }
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

CProgressPanel::CProgressPanel(CDRMainFrame* frame, const QString& title, int height)
    : QWidget(frame), frame_(frame), height_(height), mask_(new CMaskWnd(frame)) {
  setAutoFillBackground(false);
  title_ = MakeLabel(title, true);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  // A 0..0 range shows a busy bar until a subclass sets a real range.
  bar_->setRange(0, 0);
  bar_->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 1px solid #b9b5a5; border-radius: 2px; background: #ffffff; }"
      "QProgressBar::chunk { background: #e8772e; }"));
  cancel_ = new WizardButton(kCancelCommand, UiText(qm::text::kCancel2026), QString(), this);
  cancel_->setFont(TahomaFont(12));
  connect(cancel_, &WizardButton::clicked, this, [this] { OnCancel(); });

  mask_->show();
  mask_->raise();
  raise();
  frame->installEventFilter(this);
  qApp->installEventFilter(this);
  frame->BeginProgress(this);
  // Placed once here, then again on each frame resize through the event filter.
  Place();
  cancel_->setFocus();
}

CProgressPanel::~CProgressPanel() {
  qApp->removeEventFilter(this);
  delete mask_;
  frame_->EndProgress(this);
}

QString CProgressPanel::Title() const { return title_->text(); }

void CProgressPanel::SetTitle(const QString& title) { title_->setText(title); }

QLabel* CProgressPanel::MakeLabel(const QString& text, bool bold) {
  auto* label = new QLabel(text, this);
  label->setFont(TahomaFont(12, bold ? QFont::Bold : QFont::Normal));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, uicolor::kText);
  label->setPalette(palette);
  return label;
}

void CProgressPanel::Place() {
  const QRect client = frame_->rect();
  // The bottom edge stays kBottomGap - kHeight = 7 pixels above the frame's whatever height_ is.
  // For example, with a frame rect 600 high, a panel of height 80 gets top 600 - 87 + 80 - 80 =
  // 513 and ends at 593, and one of height 120 gets top 473 and ends there too.
  const int top = client.bottom() + 1 - kBottomGap + kHeight - height_;
  setGeometry(client.left() + kLeft, top, client.width() - kLeft - kRightGap, height_);
}

void CProgressPanel::resizeEvent(QResizeEvent*) {
  title_->setGeometry(18, 5, width() / 2, 18);
  bar_->setGeometry(16, 48, width() - 178, 18);
  cancel_->setGeometry(width() - 129, 42, 100, 28);
  LayoutPanel(width());
}

void CProgressPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), uicolor::kPanel);
  painter.setPen(QColor(0xC9, 0xC4, 0xAE));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.fillRect(QRect(0, 0, width(), 3), uicolor::kAccent);
}

void CProgressPanel::showEvent(QShowEvent*) { mask_->show(); }

void CProgressPanel::hideEvent(QHideEvent*) { mask_->hide(); }

bool CProgressPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == frame_ && event->type() == QEvent::Resize) {
    Place();
  } else if (IsEnterOrEscape(event) && watched->isWidgetType() &&
             static_cast<QWidget*>(watched)->window() == frame_) {
    // Escape asks as Cancel does, once the key has been handled.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        cancel_->isEnabled()) {
      // Queued, so the confirmation box opens after the key event is finished rather than inside
      // the filter.
      QMetaObject::invokeMethod(this, [this] { OnCancel(); }, Qt::QueuedConnection);
    }
    // Returning true stops every Enter, Return or Escape event, releases and shortcut overrides
    // included, from reaching any widget in the frame's window.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
