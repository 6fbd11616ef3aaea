/*
 * Draws a rescue map with one colour per pixel column. Columns maps the span from the first
 * block's start to the last block's end onto the columns and keeps, for each column, the status
 * with the highest Weight among the blocks that touch it. paintEvent fills those columns inside a
 * one-pixel frame. A column that no block reaches keeps status 0, which ColorOf draws in the same
 * colour as not tried.
 */
#include "ui/widgets/RescueMapStrip.h"

#include <QPainter>
#include <algorithm>

#include "ui/UiText.h"

namespace {

constexpr int kTextLegend = 3408;

// Which status wins a column: bad over failed over not tried over read.
int Weight(char status) {
  switch (status) {
    case qm::RESCUE_BAD_SECTOR: return 4;
    case qm::RESCUE_NON_SCRAPED:
    case qm::RESCUE_NON_TRIMMED: return 3;
    case qm::RESCUE_NON_TRIED: return 2;
    case qm::RESCUE_FINISHED: return 1;
    // Unknown statuses, and the 0 that each column starts with, lose to every known status.
    default: return 0;
  }
}

}  // namespace

CRescueMapStrip::CRescueMapStrip(QWidget* parent) : QWidget(parent) { setToolTip(UiText(kTextLegend)); }

void CRescueMapStrip::SetBlocks(std::vector<qm::RescueBlock> blocks) {
  blocks_ = std::move(blocks);
  update();
}

QColor CRescueMapStrip::ColorOf(char status) {
  switch (status) {
    case qm::RESCUE_FINISHED: return QColor(0x4C, 0xAF, 0x50);
    case qm::RESCUE_BAD_SECTOR: return QColor(0xD3, 0x2F, 0x2F);
    case qm::RESCUE_NON_SCRAPED:
    case qm::RESCUE_NON_TRIMMED: return QColor(0xF2, 0xC0, 0x37);
    default: return QColor(0xC8, 0xC8, 0xC8);
  }
}

std::vector<QColor> CRescueMapStrip::Columns(const std::vector<qm::RescueBlock>& blocks, int width) {
  std::vector<QColor> columns;
  if (blocks.empty() || width <= 0) return columns;
  const uint64_t begin = blocks.front().pos;
  // The span is taken from the first and the last block, so the blocks are expected in position
  // order.
  const uint64_t size = blocks.back().pos + blocks.back().size - begin;
  std::vector<char> worst(static_cast<size_t>(width), 0);
  for (const qm::RescueBlock& b : blocks) {
    // Columns [first, last] hold some byte of the block.
    const auto column = [&](uint64_t pos) {
      // The long double product keeps pos * width from overflowing 64 bits. Example: begin 0, size
      // 1000, width 100: byte 25 falls in column 2, and byte 999 in column 99.
      return static_cast<size_t>(static_cast<long double>(pos - begin) * width / size);
    };
    const size_t first = column(b.pos);
    // The block's last byte, not its end, picks the last column, so a block that ends on a column
    // boundary does not spill into the next column; the clamp keeps the index below width.
    const size_t last = std::min(column(b.pos + b.size - 1), worst.size() - 1);
    for (size_t c = first; c <= last; ++c) {
      // On a tie, the status already kept stays.
      if (Weight(b.status) > Weight(worst[c])) worst[c] = b.status;
    }
  }
  for (char s : worst) columns.push_back(ColorOf(s));
  return columns;
}

void CRescueMapStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), QColor(0xB9, 0xB5, 0xA5));
  // With no blocks, Columns returns nothing and the strip shows only this ground.
  painter.fillRect(inner, ColorOf(qm::RESCUE_NON_TRIED));
  const std::vector<QColor> columns = Columns(blocks_, inner.width());
  for (size_t c = 0; c < columns.size(); ++c) {
    painter.fillRect(QRect(inner.left() + static_cast<int>(c), inner.top(), 1, inner.height()), columns[c]);
  }
}
