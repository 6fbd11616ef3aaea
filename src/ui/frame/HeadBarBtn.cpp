#include "ui/frame/HeadBarBtn.h"

#include <QPainter>

#include "ui/widgets/UiStyle.h"

HeadBarBtn::HeadBarBtn(int command, const QPixmap& normal, const QPixmap& hover, const QString& tooltip,
                       QWidget* parent)
    : QAbstractButton(parent), command_(command), normal_(normal), hover_(hover) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  resize(30, 30);
}

void HeadBarBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), uicolor::kHeadBar);
  const QPixmap& image = (hovered_ || isDown() || isChecked()) ? hover_ : normal_;
  const QSize size = image.deviceIndependentSize().toSize();
  painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), image);
}

void HeadBarBtn::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HeadBarBtn::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
