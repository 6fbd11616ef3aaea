// The preview's picture page: the file decoded by the image codecs, drawn
// at its size when it fits and scaled to fit otherwise, centred; a notice
// when the bytes are not a picture.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class CImageWindow : public QWidget {
  Q_OBJECT

public:
  CImageWindow(QWidget* parent, const uint8_t* bytes, size_t length);

  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  // Where the picture is drawn in a client area of that size.
  QRect PictureRect(QSize client) const;

  static QImage Decode(const uint8_t* bytes, size_t length);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QImage picture_;
};
