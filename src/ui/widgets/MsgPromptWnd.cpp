/*
 * Shows a one-line message band. The constructor adds a small flat close button, and paintEvent
 * draws an icon and one line of text in the tooltip colours. resizeEvent keeps the button at the
 * right edge. A click on the button runs Close, which takes the band off its page and deletes it
 * before sending relayout.
 */
#include "ui/widgets/MsgPromptWnd.h"

#include <QPainter>
#include <QToolButton>

#include "app/TextIds.h"
#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"

namespace {
constexpr int kImageIcon = 156;
constexpr int kImageClose = 189;
}  // namespace

CMsgPromptWnd::CMsgPromptWnd(const QString& text, QWidget* page) : QWidget(page), text_(text) {
  auto* close = new QToolButton(this);
  close->setIcon(QIcon(UiImage(kImageClose)));
  close->setIconSize(QSize(14, 14));
  close->setAutoRaise(true);
  close->setToolTip(UiText(qm::text::kClose));
  close->setAccessibleName(UiText(qm::text::kClose));
  // Tab reaches it; it never takes the focus on its own.
  close->setFocusPolicy(Qt::TabFocus);
  close->setCursor(Qt::PointingHandCursor);
  close->resize(14, 14);
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  connect(close, &QToolButton::clicked, this, &CMsgPromptWnd::Close);
  close_ = close;
  setAccessibleName(text_);
  resize(400, kHeight);
}

void CMsgPromptWnd::Close() {
  hide();
  // The band leaves its parent's children at once, before relayout is sent, while deleteLater
  // frees it only after control returns to the event loop.
  setParent(nullptr);
  deleteLater();
  emit relayout();
}

void CMsgPromptWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  const QPixmap icon = UiImage(kImageIcon);
  const QSize iconSize = icon.deviceIndependentSize().toSize();
  const QRect iconRect(QPoint(18, (height() - iconSize.height()) / 2), iconSize);
  painter.drawPixmap(iconRect, icon);
  painter.setPen(palette().color(QPalette::ToolTipText));
  painter.setFont(TahomaFont(11));
  // The text starts 26 pixels past the icon and stops 8 pixels before the close button, so a long
  // line does not run under the button.
  const int left = iconRect.right() + 1 + 26;
  painter.drawText(QRect(left, 0, close_->x() - left - 8, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

// The button is 14 pixels square: 28 from the right edge leaves a 14-pixel margin, and 7 above the
// middle centres it vertically.
void CMsgPromptWnd::resizeEvent(QResizeEvent*) { close_->move(width() - 28, height() / 2 - 7); }
