// The preview's text page: the file's bytes as lines of ANSI text, 18
// pixels apart, the first 1,024 bytes of each line, clipped at the right.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <vector>

class DRTextViewer : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr int kLineHeight = 18;
  static constexpr int kMaxLineBytes = 1024;

  // bytes stay owned by the caller and outlive the page.
  DRTextViewer(QWidget* parent, const uint8_t* bytes, size_t length);

  // Start offsets of the lines: 0, then the byte after every 0x0A whose
  // preceding byte is below 0x80 (a 0x0A after a lead byte belongs to a
  // double-byte character).
  static std::vector<size_t> LineStarts(const uint8_t* bytes, size_t length);
  int LineCount() const { return static_cast<int>(starts_.size()); }
  // The text line k shows.
  QString LineText(int k) const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  const uint8_t* bytes_;
  size_t length_;
  std::vector<size_t> starts_;
};
