/*
 * A 30 x 30 head-bar button that paints itself: the bar colour, then the normal or hover pixmap
 * centred at its device-independent size, plus a dotted frame while it has focus. hovered_ is set
 * and cleared by the enter and leave events. Return and Enter click the button, alongside the base
 * class's own key handling.
 */
#include "ui/frame/HeadBarBtn.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/widgets/UiShortcut.h"
#include "ui/widgets/UiStyle.h"

HeadBarBtn::HeadBarBtn(int command, const QPixmap& normal, const QPixmap& hover, const QString& tooltip,
                       QWidget* parent)
    : QAbstractButton(parent), command_(command), normal_(normal), hover_(hover) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  resize(30, 30);
}

void HeadBarBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), uicolor::kHeadBar);
  const QPixmap& image = (hovered_ || isDown() || isChecked()) ? hover_ : normal_;
  // Using the device-independent size keeps a high-density pixmap at its logical size rather than
  // its pixel count.
  const QSize size = image.deviceIndependentSize().toSize();
  painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), image);
  if (hasFocus()) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// The tooltip is rebuilt from the accessible name, which still holds the plain tooltip given at
// construction, so repeated calls do not stack hints.
void HeadBarBtn::SetShortcutHint(const QKeySequence& keys) { setToolTip(WithShortcut(accessibleName(), keys)); }

void HeadBarBtn::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return and Enter click the button and are not passed on to the base class.
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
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
