// The preview's hexadecimal page: a fixed header line, then one row of 16
// bytes per line: offset, bytes in hexadecimal, characters, each character
// in a cell of its own in a fixed-pitch grid.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>

// The texts of the column header.
struct HexViewerRowHead {
  static QString OffsetText();
  static QString BytesText();
};

// The three texts of data row r (bytes 16 r .. 16 r + 15).
struct HexViewerRow {
  QString offset;
  QString bytes;
  QString characters;
  static HexViewerRow Make(const uint8_t* data, size_t length, size_t row);
};

class DRHexViewer : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr int kLineHeight = 18;

  // data stays owned by the caller and outlives the page.
  DRHexViewer(QWidget* parent, const uint8_t* data, size_t length);

  // ceil(length / 16).
  size_t RowCount() const { return (length_ + 15) / 16; }
  // The width of one character cell, and of a whole row (72 cells and the
  // gaps); the page scrolls sideways when it is narrower.
  int CellWidth() const { return cw_; }
  int RowWidth() const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  const uint8_t* data_;
  size_t length_;
  int cw_;
};
