/*
 * Decodes the bytes once, in the constructor, into an image the widget keeps, and paints it
 * centred at the size PictureFit picks, or a notice when decoding failed.
 */
#include "ui/preview/ImageWindow.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "app/TextIds.h"
#include "ui/preview/PictureFit.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"

namespace {
}

QImage CImageWindow::Decode(const uint8_t* bytes, size_t length) {
  if (!bytes || length == 0) return {};
  // fromRawData does not copy, so the bytes must stay valid until read() returns; the image it
  // returns owns its pixels.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the file, such as a rotated photo.
  reader.setAutoTransform(true);
  return reader.read();
}

CImageWindow::CImageWindow(QWidget* parent, const uint8_t* bytes, size_t length)
    : QWidget(parent), picture_(Decode(bytes, length)) {
  setFocusPolicy(Qt::StrongFocus);
}

QRect CImageWindow::PictureRect(QSize client) const {
  const QSize size = ShownPictureSize(picture_.size(), client);
  // An 800 x 600 picture in a 400 x 400 client is shrunk to 400 x 300 and placed at (0, 50).
  return {(client.width() - size.width()) / 2, (client.height() - size.height()) / 2, size.width(), size.height()};
}

void CImageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (picture_.isNull()) {
    painter.setFont(UiFont(QStringLiteral("Courier New"), 14));
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, UiText(qm::text::kThisFileCannotBeDisplayed));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(size()), picture_);
}
