// A thin strip showing a rescue map across the whole device, left to right:
// each pixel column takes the colour of the worst status in its part, so
// a single bad sector on a large card still shows.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

#include "storage/RescueMap.h"

class CRescueMapStrip : public QWidget {
  Q_OBJECT

public:
  explicit CRescueMapStrip(QWidget* parent);

  void SetBlocks(std::vector<qm::RescueBlock> blocks);
  const std::vector<qm::RescueBlock>& Blocks() const { return blocks_; }
  // The colour of each of width columns for blocks.
  static std::vector<QColor> Columns(const std::vector<qm::RescueBlock>& blocks, int width);
  static QColor ColorOf(char status);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  std::vector<qm::RescueBlock> blocks_;
};
