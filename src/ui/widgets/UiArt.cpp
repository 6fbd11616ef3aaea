/*
 * Renders SVG artwork from ":/art" into pixmaps at the application's device pixel ratio and caches
 * each rendering by name and size. UiImage and UiNamedImage return one rendering, and UiImageStrip
 * cuts a rendered strip into square tiles.
 */
#include "ui/widgets/UiArt.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap Render(const QString& name, QSize size) {
  static QHash<QString, QPixmap> cache;
  // A call without a size is cached under "-1x-1", apart from a call that gives the SVG's own
  // size.
  const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                      QString::number(size.height());
  auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;

  QSvgRenderer svg(QStringLiteral(":/art/%1.svg").arg(name));
  // A missing or invalid SVG yields a null pixmap and is not cached, so it is read again on the
  // next call.
  if (!svg.isValid()) return {};
  if (size.isEmpty()) size = svg.defaultSize();
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // The buffer is in device pixels: 16x16 at ratio 2 becomes 32x32, and it reports 16x16 again
  // after setDevicePixelRatio.
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
  }
  pixmap.setDevicePixelRatio(ratio);
  cache.insert(key, pixmap);
  return pixmap;
}

}  // namespace

QPixmap UiImage(int id, QSize size) { return Render(QString::number(id), size); }

QPixmap UiNamedImage(const QString& name, QSize size) { return Render(name, size); }

std::vector<QPixmap> UiImageStrip(const QString& name) {
  std::vector<QPixmap> images;
  const QPixmap strip = Render(name, {});
  if (strip.isNull()) return images;
  const qreal ratio = strip.devicePixelRatio();
  // The tile side is the strip's height in logical pixels. Example: a 64x16 strip gives four
  // 16-pixel tiles, and a remainder narrower than a tile is dropped.
  const int side = qRound(strip.height() / ratio);
  if (side <= 0) return images;
  for (int x = 0; x + side <= qRound(strip.width() / ratio); x += side) {
    QPixmap image = strip.copy(QRect(QPoint(qRound(x * ratio), 0), QSize(side, side) * ratio));
    image.setDevicePixelRatio(ratio);
    images.push_back(image);
  }
  return images;
}
