/*
 * Measures and wraps cell text. Each text line is its own paragraph and is wrapped greedily to the
 * width, and the last allowed line takes everything left over, elided.
 */
#include "ui/widgets/CellLines.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

int TextWidth(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

CellLines LayOutCellLines(const QFont& font, const QString& text, int width, int maxLines) {
  CellLines out;
  const QFontMetricsF metrics(font);
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  maxLines = std::max(1, maxLines);
  for (int p = 0; p < paragraphs.size(); ++p) {
    QString rest = paragraphs[p];
    while (true) {
      const bool last = static_cast<int>(out.lines.size()) + 1 == maxLines;
      const bool more = p + 1 < paragraphs.size();
      // A fitting piece still cannot take the last line while later paragraphs remain, since those
      // have to join it and end with an ellipsis.
      if (TextWidth(font, rest) <= width && !(last && more)) {
        out.lines << rest;
        out.paragraphs.push_back(p);
        break;
      }
      if (last) {
        // What is left, this paragraph and the ones after it, ends in "...".
        QString left = rest;
        for (int q = p + 1; q < paragraphs.size(); ++q) left += QLatin1Char(' ') + paragraphs[q];
        const QString shown = metrics.elidedText(left, Qt::ElideRight, width);
        out.lines << shown;
        out.paragraphs.push_back(p);
        out.complete = shown == left;
        return out;
      }
      // The longest head that fits, ended at a blank where there is one.
      int fit = 0;
      while (fit < rest.size() && TextWidth(font, rest.left(fit + 1)) <= width) ++fit;
      const int blank = rest.lastIndexOf(QLatin1Char(' '), fit);
      // The cut falls at the blank only when the blank is past the start; otherwise it falls at
      // the fit, at least one character, so the loop always advances even when a single character
      // is wider than the cell.
      const int cut = blank > 0 && fit < rest.size() ? blank : std::max(fit, 1);
      out.lines << rest.left(cut);
      out.paragraphs.push_back(p);
      rest = rest.mid(cut).trimmed();
      if (rest.isEmpty()) break;
    }
  }
  return out;
}
