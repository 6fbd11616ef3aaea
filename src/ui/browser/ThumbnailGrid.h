// Where the cells of the thumbnail view lie: 157 x 118 cells (a 157 x 93
// picture over a 25-pixel caption) on a pitch of 172 x 125, with margins
// of 3 pixels left, top and right.
#pragma once

#include <QRect>

namespace thumbgrid {

constexpr int kCellWidth = 157;
constexpr int kCellHeight = 118;
constexpr int kImageHeight = 93;
constexpr int kCaptionHeight = 25;
constexpr int kPitchX = 172;
constexpr int kPitchY = 125;
constexpr int kMargin = 3;
constexpr int kScrollLine = 10;
constexpr int kWheelLine = 59;
constexpr QSize kImageSize{kCellWidth, kImageHeight};

int Columns(int clientWidth);
// Rows needed for count cells.
int Rows(int count, int columns);
// The height of the whole grid: the scroll range's end.
int ContentHeight(int count, int columns);
// Cell index at the top of the content (before scrolling).
QRect CellRect(int index, int columns);
QRect ImageRect(const QRect& cell);
QRect CheckBoxRect(const QRect& cell);
QRect CaptionRect(const QRect& cell);
// The cell under a content point; -1 for none.
int CellAt(const QPoint& contentPoint, int columns, int count);

}  // namespace thumbgrid
