#include "ui/widgets/UiStyle.h"

#include <QStringList>

QFont UiFont(const QString& family, int pixelSize, int weight) {
  QFont font;
  font.setFamilies({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}
