/*
 * Draws a byte buffer as a hex dump inside a scroll area. Each paint asks HexViewerRow::Make for
 * the three texts of every visible row and places each character in a cell cw_ pixels wide. The
 * constructor measures the cell width once from the font. resizeEvent sets the scroll ranges: the
 * vertical value counts rows and the horizontal one counts pixels.
 */
#include "ui/DRHexViewer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/AnsiText.h"
#include "ui/UiText.h"

namespace {

constexpr int kTextOffset = 261;
const QColor kHeadColour{0x1F, 0x40, 0x8B};
const QColor kOffsetColour{0x64, 0x64, 0x64};
const QColor kDataColour{0x32, 0x32, 0x32};

// Courier New, or another fixed-pitch face where it is missing: the
// columns line up only in one.
QFont HexFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(12);
  return font;
}

}  // namespace

QString HexViewerRowHead::OffsetText() { return UiText(kTextOffset); }

QString HexViewerRowHead::BytesText() {
  return QStringLiteral(" 0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F");
}

HexViewerRow HexViewerRow::Make(const uint8_t* data, size_t length, size_t row) {
  HexViewerRow out;
  // Row 3 starts at byte 48; a row at or past the end gives three empty texts.
  const size_t start = row * 16;
  if (start >= length) return out;
  // The last row may be short: with 40 bytes, row 2 holds bytes 32..39, so count is 8.
  const size_t count = std::min<size_t>(16, length - start);
  // Eight upper-case hex digits, zero-padded: a start of 48 gives 00000030.
  out.offset = QStringLiteral("%1").arg(static_cast<qulonglong>(start), 8, 16, QLatin1Char('0')).toUpper();
  uint8_t shown[16];
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = data[start + i];
    out.bytes += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    // The extra space after the eighth byte splits the row into two halves, matching the wider gap
    // in the header.
    if (i == 7) out.bytes += QLatin1Char(' ');
    shown[i] = b;
  }
  out.characters = AnsiText(shown, count, true);
  for (size_t i = 0; i < count; ++i) {
    // Bytes below 0x1E are replaced by a dot at the same position in the character column.
    if (shown[i] < 0x1E) out.characters[static_cast<qsizetype>(i)] = QLatin1Char('.');
  }
  return out;
}

DRHexViewer::DRHexViewer(QWidget* parent, const uint8_t* data, size_t length)
    : QAbstractScrollArea(parent), data_(data), length_(length) {
  // Whole pixels, rounded up, so that no glyph runs into the next cell.
  cw_ = static_cast<int>(std::ceil(QFontMetricsF(HexFont()).horizontalAdvance(QLatin1Char('M'))));
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(true);
  QPalette white = viewport()->palette();
  white.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(white);
}

// 8 offset cells, 48 byte cells and 16 character cells make 72; the two 24-pixel gaps between the
// columns make the 48.
int DRHexViewer::RowWidth() const { return 72 * cw_ + 48; }

void DRHexViewer::resizeEvent(QResizeEvent*) {
  // The header takes one line, so a page is the number of whole data rows below it, at least 1: a
  // 200-pixel viewport gives 200/18 - 1 = 10.
  const int page = std::max(1, viewport()->height() / kLineHeight - 1);
  // The row count is clamped so the int scroll range cannot overflow on very large buffers.
  const size_t rows = std::min<size_t>(RowCount(), INT_MAX);
  verticalScrollBar()->setPageStep(page);
  // The scroll value is the first row shown; the range ends where the last page is full.
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(rows) - page));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(cw_);
  horizontalScrollBar()->setRange(0, std::max(0, RowWidth() - viewport()->width()));
}

void DRHexViewer::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(HexFont());
  // Sideways scrolling shifts every column left by the scrollbar value.
  const int left = -horizontalScrollBar()->value();
  const int bytesX = left + 8 * cw_ + 24;
  const int charsX = left + 56 * cw_ + 48;
  // One cell of cw pixels per character: the columns stay in line even
  // where a glyph comes from another font.
  auto draw = [&](int x, int line, const QString& text, const QColor& colour) {
    painter.setPen(colour);
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      // Spaces draw nothing, so their cells are skipped.
      if (c.isSpace()) continue;
      painter.drawText(QRect(x + static_cast<int>(i) * cw_, line * kLineHeight, cw_, kLineHeight),
                       Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextDontClip, QString(c));
    }
  };
  draw(left, 0, HexViewerRowHead::OffsetText(), kHeadColour);
  draw(bytesX, 0, HexViewerRowHead::BytesText(), kHeadColour);
  // One line more than fits, so a partly visible bottom row is drawn too.
  const int lines = viewport()->height() / kLineHeight + 1;
  for (int k = 1; k <= lines; ++k) {
    const size_t row = static_cast<size_t>(k - 1 + verticalScrollBar()->value());
    if (row >= RowCount()) break;
    const HexViewerRow texts = HexViewerRow::Make(data_, length_, row);
    draw(left, k, texts.offset, kOffsetColour);
    draw(bytesX, k, texts.bytes, kDataColour);
    draw(charsX, k, texts.characters, kDataColour);
  }
}
