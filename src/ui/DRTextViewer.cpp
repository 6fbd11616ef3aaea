/*
 * Shows a byte buffer as lines of text. The constructor detects the encoding and computes every
 * line's start offset once; LineText decodes one line on demand; paintEvent draws only the lines
 * in view, starting from the vertical scroll value. starts_ relies on encoding_ already being set,
 * which holds because encoding_ is declared before it.
 */
#include "ui/DRTextViewer.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/UiStyle.h"

std::vector<size_t> DRTextViewer::LineStarts(const uint8_t* bytes, size_t length) {
  std::vector<size_t> starts{0};
  // In 1 MiB pieces, carrying the byte before each piece.
  constexpr size_t kPiece = 1 << 20;
  // Starts at zero, so a 0x0A at offset 0 still starts a new line.
  uint8_t previous = 0;
  for (size_t piece = 0; piece < length; piece += kPiece) {
    const size_t end = std::min(length, piece + kPiece);
    for (size_t i = piece; i < end; ++i) {
      // Bytes 41 0A 42 give starts 0 and 2; bytes 81 0A give only 0.
      if (bytes[i] == 0x0A && previous < 0x80) starts.push_back(i + 1);
      previous = bytes[i];
    }
  }
  return starts;
}

std::vector<size_t> DRTextViewer::LineStarts(const uint8_t* bytes, size_t length, TextEncoding encoding, size_t from) {
  // from is not used for code page text: its lines start at 0.
  if (encoding == TextEncoding::kCodePage1252) return LineStarts(bytes, length);
  std::vector<size_t> starts{from};
  if (encoding == TextEncoding::kUtf8) {
    for (size_t i = from; i < length; ++i) {
      if (bytes[i] == 0x0A) starts.push_back(i + 1);
    }
    return starts;
  }
  // low picks the byte that carries 0x0A in each 16-bit unit: the first in little-endian, the
  // second in big-endian.
  const size_t low = encoding == TextEncoding::kUtf16LE ? 0 : 1;
  // Steps in whole units from the end of the mark; a trailing odd byte is never read.
  for (size_t i = from; i + 1 < length; i += 2) {
    // In UTF-16LE, the unit 0A 00 at offset 6 starts a line at offset 8.
    if (bytes[i + low] == 0x0A && bytes[i + 1 - low] == 0) starts.push_back(i + 2);
  }
  return starts;
}

DRTextViewer::DRTextViewer(QWidget* parent, const uint8_t* bytes, size_t length)
    : QAbstractScrollArea(parent),
      bytes_(bytes),
      length_(length),
      encoding_(DetectTextEncoding(bytes, length)),
      starts_(LineStarts(bytes, length, encoding_.encoding, encoding_.markLength)) {
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(true);
  QPalette white = viewport()->palette();
  white.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(white);
  verticalScrollBar()->setSingleStep(1);
}

QString DRTextViewer::LineText(int k) const {
  // Lines out of range give an empty string.
  if (k < 0 || k >= LineCount()) return {};
  const bool wide = Encoding() == TextEncoding::kUtf16LE || Encoding() == TextEncoding::kUtf16BE;
  const size_t start = starts_[static_cast<size_t>(k)];
  const size_t lineEnd = wide ? 2 : 1;
  // A line ends before the line feed that precedes the next start; the last line runs to the end
  // of the buffer.
  size_t end = k + 1 < LineCount() ? starts_[static_cast<size_t>(k) + 1] - lineEnd : length_;
  // Only the first kMaxLineBytes bytes of a line are decoded.
  end = std::min(end, start + kMaxLineBytes);
  QString text = DecodeText(Encoding(), bytes_ + start, end - start);
  // A CR before the line feed ends the line too (Windows files).
  if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

void DRTextViewer::resizeEvent(QResizeEvent*) {
  // Unlike the hex view there is no header line, so a page is every whole line that fits.
  const int page = std::max(1, viewport()->height() / kLineHeight);
  verticalScrollBar()->setPageStep(page);
  verticalScrollBar()->setRange(0, std::max(0, LineCount() - page));
}

void DRTextViewer::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(UiFont(QStringLiteral("Arial"), 12));
  painter.setPen(Qt::black);
  const int first = verticalScrollBar()->value();
  const int lines = viewport()->height() / kLineHeight + 1;
  for (int k = first; k < std::min(LineCount(), first + lines); ++k) {
    const QString text = LineText(k);
    // Empty lines draw nothing but keep their place.
    if (text.isEmpty()) continue;
    const QRect line(0, (k - first) * kLineHeight, viewport()->width(), kLineHeight);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
  }
}
