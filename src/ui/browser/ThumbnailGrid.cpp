/*
 * Pure geometry of the thumbnail grid in content coordinates, in row-major order. Cell index maps
 * to a cell rectangle and its parts, and a point maps back to an index. The column count comes
 * from the client width.
 */
#include "ui/browser/ThumbnailGrid.h"

#include <algorithm>

namespace thumbgrid {

// The + 15 is the gap between cells (172 - 157), which the last column does not need. A width of
// 350 gives (350 - 6 + 15) / 172 = 2 columns. There is always at least one column.
int Columns(int clientWidth) { return std::max(1, (clientWidth - 2 * kMargin + 15) / kPitchX); }

// Rounds up: 7 cells in 3 columns need 3 rows; a count of zero or less needs none.
int Rows(int count, int columns) { return count <= 0 ? 0 : (count + columns - 1) / columns; }

int ContentHeight(int count, int columns) { return kMargin + Rows(count, columns) * kPitchY; }

QRect CellRect(int index, int columns) {
  return {kMargin + (index % columns) * kPitchX, kMargin + (index / columns) * kPitchY, kCellWidth, kCellHeight};
}

QRect ImageRect(const QRect& cell) { return {cell.left(), cell.top(), kCellWidth, kImageHeight}; }

// The 13 x 13 check box sits 5 pixels in from the cell's right and bottom edges.
QRect CheckBoxRect(const QRect& cell) { return {cell.left() + cell.width() - 18, cell.top() + cell.height() - 18, 13, 13}; }

QRect CaptionRect(const QRect& cell) {
  const int right = cell.left() + cell.width();
  const int bottom = cell.top() + cell.height();
  // The caption takes the bottom 24 pixels, starting 6 pixels in and stopping short of the check
  // box on the right.
  return QRect(QPoint(cell.left() + 6, bottom - 24), QPoint(right - 19 - 1, bottom - 1 - 1));
}

int CellAt(const QPoint& p, int columns, int count) {
  if (p.x() < kMargin || p.y() < kMargin) return -1;
  const int column = (p.x() - kMargin) / kPitchX;
  const int row = (p.y() - kMargin) / kPitchY;
  if (column >= columns) return -1;
  const int index = row * columns + column;
  // The contains test rejects points in the gaps between cells and below a cell inside its pitch.
  if (index >= count || !CellRect(index, columns).contains(p)) return -1;
  return index;
}

}  // namespace thumbgrid
