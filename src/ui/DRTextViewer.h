// The preview's text page: the file's bytes as lines of text, 18 pixels
// apart, the first 1,024 bytes of each line, clipped at the right. UTF-8
// and UTF-16 files are read as such, anything else as Windows-1252.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <vector>

#include "ui/preview/TextEncoding.h"

class DRTextViewer : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr int kLineHeight = 18;
  static constexpr int kMaxLineBytes = 1024;

  // bytes stay owned by the caller and outlive the page.
  DRTextViewer(QWidget* parent, const uint8_t* bytes, size_t length);

  // Start offsets of the lines in a code page: 0, then the byte after
  // every 0x0A whose preceding byte is below 0x80 (a 0x0A after a lead byte
  // belongs to a double-byte character).
  static std::vector<size_t> LineStarts(const uint8_t* bytes, size_t length);
  // The same for a text in encoding whose first `from` bytes are its byte
  // order mark: UTF-8 lines start after every 0x0A, UTF-16 lines after
  // every line feed unit.
  static std::vector<size_t> LineStarts(const uint8_t* bytes, size_t length, TextEncoding encoding, size_t from);
  TextEncoding Encoding() const { return encoding_.encoding; }
  int LineCount() const { return static_cast<int>(starts_.size()); }
  // The text line k shows, without its line end.
  QString LineText(int k) const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  const uint8_t* bytes_;
  size_t length_;
  DetectedEncoding encoding_;
  std::vector<size_t> starts_;
};
