/*
 * ShownPictureSize keeps pictures smaller than the area as they are and hands the rest to
 * FitPictureSize, which scales by aspect ratio.
 */
#include "ui/preview/PictureFit.h"

#include <algorithm>
#include <cmath>

namespace {
int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }
}  // namespace

QSize FitPictureSize(QSize picture, QSize area) {
  // Empty sizes count as 1 so neither ratio divides by zero.
  const double ratio = static_cast<double>(std::max(1, picture.width())) / std::max(1, picture.height());
  const double areaRatio = static_cast<double>(std::max(1, area.width())) / std::max(1, area.height());
  // A side never shrinks to nothing, or the picture could not be drawn.
  if (ratio > areaRatio) return {area.width(), std::max(1, RoundHalfUp(area.width() / ratio))};
  // A 500 x 1000 picture in a 300 x 300 area is relatively taller, so it gets height 300 and width
  // 150.
  return {std::max(1, RoundHalfUp(area.height() * ratio)), area.height()};
}

QSize ShownPictureSize(QSize picture, QSize area) {
  if (picture.width() < area.width() && picture.height() < area.height()) return picture;
  return FitPictureSize(picture, area);
}
