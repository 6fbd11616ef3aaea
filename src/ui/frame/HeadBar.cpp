/*
 * Paints the head bar and keeps its button strip pinned to the right edge, 12 pixels from the top.
 * The strip is placed again whenever the bar or the strip changes size, and the bar re-emits the
 * strip's commands.
 */
#include "ui/frame/HeadBar.h"

#include <QEvent>
#include <QPainter>

#include "app/TextIds.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"

namespace {
}

CHeadBar::CHeadBar(QWidget* page)
    : QWidget(page), title_(UiText(qm::text::kQuillmarkPro)), buttons_(new HeadBarBtns(this)) {
  // The width of 100 is provisional; CDRPage resizes the bar to the page width.
  setGeometry(0, 0, 100, kHeight);
  connect(buttons_, &HeadBarBtns::command, this, &CHeadBar::command);
  // The strip keeps to the right edge as buttons are added.
  buttons_->installEventFilter(this);
}

void CHeadBar::SetTitle(const QString& title) {
  title_ = title;
  update();
}

void CHeadBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), uicolor::kHeadBar);
  painter.setPen(Qt::white);
  painter.setFont(UiFont(QStringLiteral("Arial"), 20, QFont::DemiBold));
  painter.drawText(QRect(26, 13, 196, 26), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
}

void CHeadBar::resizeEvent(QResizeEvent*) { PlaceButtons(); }

bool CHeadBar::eventFilter(QObject* watched, QEvent* event) {
  // Watching the strip's Resize catches the growth from AddButton, which does not resize the bar
  // itself.
  if (watched == buttons_ && event->type() == QEvent::Resize) PlaceButtons();
  return QWidget::eventFilter(watched, event);
}

void CHeadBar::PlaceButtons() { buttons_->move(width() - buttons_->width(), 12); }
