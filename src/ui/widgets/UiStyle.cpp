/*
 * Builds fonts with fallback families, and blends colours channel by channel.
 */
#include "ui/widgets/UiStyle.h"

#include <QStringList>

QFont UiFont(const QString& family, int pixelSize, int weight) {
  QFont font;
  // DejaVu Sans and then Sans Serif are tried where family is missing.
  font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

QColor uicolor::Blend(const QColor& a, const QColor& b, double t) {
  // Each channel is interpolated on its own and alpha is left at fromRgbF's opaque default; t =
  // 0.5 between black and white gives mid grey.
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}
