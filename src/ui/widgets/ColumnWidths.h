// Column widths of the lists measured in the fonts that draw them, so that
// sizes and times show in full whatever font the desktop has: the widest
// text a column of a kind can hold is measured, not guessed in pixels.
#pragma once

#include <QFont>
#include <QString>

// The widest text of a size column ("999.9 KB" in the widest unit) and of
// a time column (a full date and time with the font's widest digits); empty
// for the other kinds.
QString WidestCellText(int kind, const QFont& font);

// Pixels a column needs so that text fits in its cells (6 pixels before it,
// 3 after) and title in its header (8 before, 18 after, for the sort arrow).
int CellWidthFor(const QFont& font, const QString& text);
int HeaderWidthFor(const QFont& font, const QString& title);
