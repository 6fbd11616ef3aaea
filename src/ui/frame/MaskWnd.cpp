/*
 * Covers its frame with black at alpha 5 and swallows presses, releases, double clicks and wheel
 * turns, so none of them reach the widgets below. An event filter on the frame keeps the mask
 * sized to the frame.
 */
#include "ui/frame/MaskWnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

CMaskWnd::CMaskWnd(QWidget* frame) : QWidget(frame) {
  // With no system background, only the translucent fill is painted and the frame shows through
  // it.
  setAttribute(Qt::WA_NoSystemBackground);
  // The arrow cursor replaces any pointing cursor from the widgets beneath.
  setCursor(Qt::ArrowCursor);
  setGeometry(frame->rect());
  frame->installEventFilter(this);
}

void CMaskWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, kAlpha));
}

bool CMaskWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void CMaskWnd::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CMaskWnd::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CMaskWnd::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void CMaskWnd::wheelEvent(QWheelEvent* event) { event->accept(); }
