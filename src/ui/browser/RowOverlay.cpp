/*
 * Picks a badge from a record's state bits and paints it from a shared image strip over an icon's
 * bottom-right corner.
 */
#include "ui/browser/RowOverlay.h"

#include <QPainter>
#include <vector>

#include "ui/widgets/UiArt.h"

int RowOverlayIndex(uint16_t state) {
  if (state & 0x08) return 0;
  if (state & 0x01) return 1;
  if (state & (0x02 | 0x10)) return 2;
  return -1;
}

void DrawRowOverlay(QPainter& painter, const QRect& icon, int index) {
  // The strip is loaded once, on the first draw. An index outside the strip draws nothing.
  static const std::vector<QPixmap> strip = UiImageStrip(QStringLiteral("AdditiveState"));
  if (index < 0 || index >= static_cast<int>(strip.size())) return;
  // QRect::right() and bottom() are the last pixel. For a 16 x 16 icon at 0,0 the badge covers 6
  // to 15 both ways, flush with the corner.
  painter.drawPixmap(QRect(icon.right() - 9, icon.bottom() - 9, 10, 10), strip[static_cast<size_t>(index)]);
}
