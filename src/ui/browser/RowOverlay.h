// The small badge at the bottom-right corner of a found file's icon that
// tells lost, deleted and carved or hidden records apart.
#pragma once

#include <QRect>
#include <cstdint>

class QPainter;

// From the record's state bits: 0x08 -> 0, else 0x01 -> 1, else 0x02 or
// 0x10 -> 2; -1 for no badge.
int RowOverlayIndex(uint16_t state);
// Draws badge index (10 x 10) at the bottom-right corner of icon.
void DrawRowOverlay(QPainter& painter, const QRect& icon, int index);
