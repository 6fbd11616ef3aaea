/*
 * Lays out the parts a page hands over through SetParts. The prompt strip runs across the top, and
 * the list or the thumbnails fill one view rectangle under it. The two buttons sit right-aligned
 * in a 40-pixel band at the bottom. Relayout runs on resize, when the prompt signals relayout and
 * when the view is switched. It does nothing until SetParts has given the list. paintEvent draws a
 * fading frame just outside the view rectangle, so the view needs the 5-pixel inset to leave the
 * frame room.
 */
#include "ui/browser/TabBrowserLayoutWnd.h"

#include <QPainter>

#include "ui/browser/DRThumbnailCtrl.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/widgets/MsgPromptWnd.h"
#include "ui/frame/WizardBtnGroup.h"
#include "ui/frame/WizardButton.h"
#include "ui/widgets/UiStyle.h"

namespace {

// The frame around the view, from the inside out: five lines fading from
// the lines' colour into the background.
constexpr int kFrameLines = 5;
constexpr int kInset = 5;
// Pixels left free below the view, above the button band.
constexpr int kBottomFree = 35;
constexpr int kButtonBand = 40;

}  // namespace

TabBrowserLayoutWnd::TabBrowserLayoutWnd(QWidget* parent) : QWidget(parent) {}

void TabBrowserLayoutWnd::SetParts(CMsgPromptWnd* prompt, CDiskListCtrl* list, DRThumbnailCtrl* thumbs,
                                   WizardButton* next, WizardButton* back) {
  prompt_ = prompt;
  list_ = list;
  thumbs_ = thumbs;
  next_ = next;
  back_ = back;
  for (QWidget* w : {static_cast<QWidget*>(prompt), static_cast<QWidget*>(list), static_cast<QWidget*>(thumbs),
                     static_cast<QWidget*>(next), static_cast<QWidget*>(back)}) {
    // Reparenting makes this widget the parts' owner and the frame their coordinate space.
    w->setParent(this);
  }
  prompt->show();
  list->show();
  thumbs->hide();
  next->show();
  back->show();
  // When the prompt reports a change, such as being closed, the view is moved up to the top.
  connect(prompt, &CMsgPromptWnd::relayout, this, &TabBrowserLayoutWnd::Relayout);
  Relayout();
}

void TabBrowserLayoutWnd::ShowThumbnails(bool on) {
  thumbs_->setVisible(on);
  list_->setVisible(!on);
  Relayout();
}

QRect TabBrowserLayoutWnd::ViewRect() const {
  // prompt_ is a QPointer, so a deleted prompt reads as null and the view starts at the top. For a
  // 600-pixel-high pane with no prompt, the view is at y 5 and is 600 - 10 - 35 = 555 high.
  const int top = prompt_ && !prompt_->isHidden() ? CMsgPromptWnd::kHeight : 0;
  return QRect(kInset, top + kInset, width() - 2 * kInset, height() - top - 2 * kInset - kBottomFree);
}

void TabBrowserLayoutWnd::Relayout() {
  if (!list_) return;
  if (prompt_) prompt_->setGeometry(0, 0, width(), CMsgPromptWnd::kHeight);
  const QRect view = ViewRect();
  list_->setGeometry(view);
  thumbs_->setGeometry(view);
  // Centres the buttons in the bottom band: y = height - 40 + (40 - kHeight) / 2.
  const int y = height() - kButtonBand + (kButtonBand - CWizardBtnGroup::kHeight) / 2;
  next_->move(width() - CWizardBtnGroup::kWidth - 8, y);
  // Back's right edge is at width - kWidth - 22, and Next starts at width - kWidth - 8, which
  // leaves a 14-pixel gap between them.
  back_->move(width() - 2 * CWizardBtnGroup::kWidth - 22, y);
  update();
}

void TabBrowserLayoutWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor background = palette().color(QPalette::Window);
  painter.fillRect(rect(), background);
  QRect frame = ViewRect();
  for (int i = 0; i < kFrameLines; ++i) {
    // Each pass grows the rectangle by one pixel on every side, so the five lines nest around the
    // view.
    frame.adjust(-1, -1, 1, 1);
    // The blend fraction goes from 1/6 on the innermost line to 5/6 on the outermost.
    painter.setPen(uicolor::Blend(uicolor::Line(palette()), background, (i + 1) / double(kFrameLines + 1)));
    // A one-pixel pen's drawRect covers one pixel past the right and bottom edges, so the
    // rectangle is shrunk by one to stay on the frame line.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
  }
}

void TabBrowserLayoutWnd::resizeEvent(QResizeEvent*) { Relayout(); }
