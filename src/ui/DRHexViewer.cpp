#include "ui/DRHexViewer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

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
  const size_t start = row * 16;
  if (start >= length) return out;
  const size_t count = std::min<size_t>(16, length - start);
  out.offset = QStringLiteral("%1").arg(static_cast<qulonglong>(start), 8, 16, QLatin1Char('0')).toUpper();
  uint8_t shown[16];
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = data[start + i];
    out.bytes += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    if (i == 7) out.bytes += QLatin1Char(' ');
    shown[i] = b;
  }
  out.characters = AnsiText(shown, count, true);
  for (size_t i = 0; i < count; ++i) {
    if (shown[i] < 0x1E) out.characters[static_cast<qsizetype>(i)] = QLatin1Char('.');
  }
  return out;
}

DRHexViewer::DRHexViewer(QWidget* parent, const uint8_t* data, size_t length)
    : QAbstractScrollArea(parent), data_(data), length_(length) {
  cw_ = QFontMetrics(HexFont()).horizontalAdvance(QLatin1Char('M'));
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(true);
  QPalette white = viewport()->palette();
  white.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(white);
}

void DRHexViewer::resizeEvent(QResizeEvent*) {
  const int page = std::max(1, viewport()->height() / kLineHeight - 1);
  const size_t rows = std::min<size_t>(RowCount(), INT_MAX);
  verticalScrollBar()->setPageStep(page);
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(rows) - page));
}

void DRHexViewer::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(HexFont());
  const int bytesX = 8 * cw_ + 24;
  const int charsX = 56 * cw_ + 48;
  const int rowWidth = 72 * cw_ + 48;
  auto draw = [&](int x, int line, const QString& text, const QColor& colour) {
    painter.setPen(colour);
    painter.drawText(QRect(x, line * kLineHeight, rowWidth - x, kLineHeight),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
  };
  draw(0, 0, HexViewerRowHead::OffsetText(), kHeadColour);
  draw(bytesX, 0, HexViewerRowHead::BytesText(), kHeadColour);
  const int lines = viewport()->height() / kLineHeight + 1;
  for (int k = 1; k <= lines; ++k) {
    const size_t row = static_cast<size_t>(k - 1 + verticalScrollBar()->value());
    if (row >= RowCount()) break;
    const HexViewerRow texts = HexViewerRow::Make(data_, length_, row);
    draw(0, k, texts.offset, kOffsetColour);
    draw(bytesX, k, texts.bytes, kDataColour);
    draw(charsX, k, texts.characters, kDataColour);
  }
}
