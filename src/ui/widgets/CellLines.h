// A list cell's text laid out in the lines the cell has room for: each
// line break of the text starts a new line, a line too long for the cell
// wraps at a blank (or, without one, where it stops fitting), and text left
// over when the lines run out joins the last line, cut with an ellipsis
// where it does not fit.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

struct CellLines {
  QStringList lines;
  // For each line, the number of the text's own line it comes from.
  std::vector<int> paragraphs;
  // False when the text had to be cut.
  bool complete = true;
};

CellLines LayOutCellLines(const QFont& font, const QString& text, int width, int maxLines);

// The width a text needs in font, rounded up to whole pixels.
int TextWidth(const QFont& font, const QString& text);
