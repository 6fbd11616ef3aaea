/*
 * Draws a rounded dark button labelled Search files, with the search image at its right. The
 * tooltip is set separately from the label. The button lightens while pressed or under the pointer
 * and shows a dotted inner frame while it has focus. Return and Enter click it.
 */
#include "ui/frame/TextSearchBtn.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"

namespace {
constexpr int kImageSearch = 164;
const QColor kFill{0x52, 0x52, 0x52};
}  // namespace

TextSearchBtn::TextSearchBtn(int command, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), command_(command) {
  setToolTip(tooltip);
  setText(QStringLiteral("Search files"));
  setAccessibleName(text());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  resize(kWidth, kHeight);
}

void TextSearchBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kFill);
  // lighter(120) gives a fill 20 percent brighter for the pressed or hovered look.
  painter.setBrush(isDown() || underMouse() ? kFill.lighter(120) : kFill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  const QPixmap image = UiImage(kImageSearch);
  // The image sits 8 pixels from the right edge. The text box starts at x = 12 and is imageX - 16
  // wide, so it ends 4 pixels before the image.
  const int imageX = width() - 8 - image.width();
  painter.drawPixmap(imageX, (height() - image.height()) / 2, image);
  painter.setPen(QColor(0xDC, 0xDC, 0xDC));
  painter.setFont(TahomaFont(12));
  painter.drawText(QRect(12, 0, imageX - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  if (hasFocus()) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // Clearing the brush keeps the focus frame from filling the button over its text and image.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 8, 8);
  }
}

void TextSearchBtn::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return and Enter click the button and are not passed on to the base class.
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}
