/*
 * Finds the widest text a size or time column can show in a given font, and turns text widths into
 * column widths using the padding that cells and headers use.
 */
#include "ui/widgets/ColumnWidths.h"

#include "ui/widgets/ListColumn.h"
#include "ui/widgets/CellLines.h"
#include "ui/widgets/TimeText.h"

namespace {

constexpr int kCellIndent = 6;
constexpr int kCellRight = 3;
constexpr int kHeaderIndent = 8;
constexpr int kHeaderRight = 18;

QChar WidestDigit(const QFont& font) {
  QChar widest = QLatin1Char('0');
  for (char c = '1'; c <= '9'; ++c) {
    // On a tie the lower digit is kept.
    if (TextWidth(font, QString(QLatin1Char(c))) > TextWidth(font, QString(widest))) widest = QLatin1Char(c);
  }
  return widest;
}

}  // namespace

QString WidestCellText(int kind, const QFont& font) {
  QString widest;
  if (kind == LIST_COLUMN_SIZE) {
    // Each unit follows 999.9, and the unit that measures widest in this font wins.
    for (const char* unit : {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"}) {
      const QString text = QStringLiteral("999.9 ") + QLatin1String(unit);
      if (TextWidth(font, text) > TextWidth(font, widest)) widest = text;
    }
  } else if (kind == LIST_COLUMN_TIME) {
    // Any date shows the format's separators; every digit then becomes the
    // widest one.
    widest = ListTimeText(1700000000);
    const QChar digit = WidestDigit(font);
    for (QChar& c : widest) {
      if (c.isDigit()) c = digit;
    }
  }
  return widest;
}

int CellWidthFor(const QFont& font, const QString& text) {
  // For example, text 50 pixels wide needs 6 + 50 + 3 + 1 = 60 pixels.
  return kCellIndent + TextWidth(font, text) + kCellRight + 1;
}

int HeaderWidthFor(const QFont& font, const QString& title) {
  return kHeaderIndent + TextWidth(font, title) + kHeaderRight + 1;
}
