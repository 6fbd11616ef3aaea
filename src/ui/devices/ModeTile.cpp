/*
 * Paints a checkable mode tile by hand: a rounded frame on the base colour, the mode picture in a
 * 100-pixel band at the top, and the word-wrapped title centred below it. Being checked or held
 * down selects both the accent frame and the pressed picture, so the tile looks pressed while
 * clicked and while its mode stays current.
 */
#include "ui/devices/ModeTile.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"

CModeTile::CModeTile(const QString& title, int normalImage, int pressedImage, const QFont& titleFont,
                     QWidget* parent)
    : QAbstractButton(parent), normalImage_(normalImage), pressedImage_(pressedImage), titleFont_(titleFont) {
  setText(title);
  setCheckable(true);
  // The tile never takes focus, so paintEvent draws no focus frame.
  setFocusPolicy(Qt::NoFocus);
}

void CModeTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool pressed = isChecked() || isDown();
  QPainterPath frame;
  // The half-pixel inset keeps the frame's outer edge inside the widget.
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(frame, palette().color(QPalette::Base));
  painter.setPen(QPen(pressed ? uicolor::kAccent : uicolor::Line(palette()), pressed ? 2 : 1));
  painter.drawPath(frame);

  const QRect picture(8, 8, width() - 16, 100);
  painter.drawPixmap(picture, UiImage(pressed ? pressedImage_ : normalImage_, picture.size()));
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(titleFont_);
  painter.drawText(QRect(8, picture.bottom() + 4, width() - 16, height() - picture.bottom() - 10),
                   Qt::AlignCenter | Qt::TextWordWrap, text());
}
