/*
 * Paints a wizard button either from its two images or as a plain framed rectangle, veils it when
 * disabled, and lets Enter and Return press it like Space; the enter and leave handlers keep the
 * hover flag that paintEvent reads.
 */
#include "ui/frame/WizardButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"

WizardButton::WizardButton(int command, const QString& text, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), command_(command) {
  setText(text);
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
}

void WizardButton::SetImages(int normalImage, int hoverImage) {
  normalImage_ = normalImage;
  hoverImage_ = hoverImage;
  update();
}

void WizardButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Hover or press lights the button only while it is enabled.
  const bool hot = (hovered_ || isDown()) && isEnabled();
  QColor caption = uicolor::kText;
  if (normalImage_ != 0) {
    painter.drawPixmap(rect(), UiImage(hot ? hoverImage_ : normalImage_, size()));
    caption = uicolor::kButtonCaption;
  } else {
    QPainterPath frame;
    // Inset by half a pixel so the one-pixel outline falls on whole pixels instead of blurring
    // over two.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(frame, hot ? QColor(0xF4, 0xF4, 0xF4) : QColor(0xFD, 0xFD, 0xFD));
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawPath(frame);
  }
  if (!isEnabled()) {
    painter.fillRect(rect(), QColor(255, 255, 255, 110));
    // Only the default caption colour turns grey; the light caption over images stays, dimmed only
    // by the white veil above.
    caption = caption == uicolor::kText ? QColor(0x9A, 0x9A, 0x9A) : caption;
  }
  painter.setPen(caption);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  if (hasFocus()) {
    painter.setPen(QPen(caption, 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

void WizardButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void WizardButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  // Repaints so the hover picture or fill shows at once.
  update();
  QAbstractButton::enterEvent(event);
}

void WizardButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
