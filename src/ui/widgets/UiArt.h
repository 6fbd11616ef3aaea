// The artwork: numbered images and named image strips, drawn as SVG in the
// ":/art" resources and rendered once per size.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

// Image <id>.svg at its own size, or at size when one is given.
QPixmap UiImage(int id, QSize size = {});
QPixmap UiNamedImage(const QString& name, QSize size = {});
// A strip cut into square images as high as the strip.
std::vector<QPixmap> UiImageStrip(const QString& name);
