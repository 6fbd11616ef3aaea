// The size a picture is drawn at to fit an area, keeping its proportions:
// the side that limits takes the area's length, the other follows the
// ratio, rounded to the nearest pixel with halves upwards.
#pragma once

#include <QSize>

QSize FitPictureSize(QSize picture, QSize area);
// The picture's own size when it is smaller than the area in both
// directions, otherwise FitPictureSize.
QSize ShownPictureSize(QSize picture, QSize area);
