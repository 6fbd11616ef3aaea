/*
 * Splits the panel's height in half. Each half starts with a 56-pixel dark band holding an icon
 * and a caption, and its tree sits below, inset 6 pixels at the sides and 4 pixels under the band.
 * The two trees are handed in by the caller and reparented here. Painting covers only the
 * background and the bands, and the trees paint themselves.
 */
#include "ui/browser/TreeSplitWnd.h"

#include <QPainter>

#include "ui/browser/StateTreeCtrl.h"
#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"

namespace {

constexpr int kImagePath = 198;
constexpr int kImageType = 199;
const QColor kPanel{0x52, 0x52, 0x52};
const QColor kBand{0x21, 0x21, 0x21};

}  // namespace

TreeSplitWnd::TreeSplitWnd(QWidget* parent, CStateTreeCtrl* pathTree, CStateTreeCtrl* typeTree)
    : QWidget(parent), pathTree_(pathTree), typeTree_(typeTree) {
  pathTree_->setParent(this);
  typeTree_->setParent(this);
  setMinimumWidth(120);
}

void TreeSplitWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPanel);
  painter.setFont(TahomaFont(12, QFont::Bold));
  const struct {
    int top;
    int image;
    const char* caption;
  } bands[] = {{0, kImagePath, "File list by its path"}, {SecondBandTop(), kImageType, "File list by its type"}};
  for (const auto& band : bands) {
    const QRect r(0, band.top, width(), kBandHeight);
    painter.fillRect(r, kBand);
    const QPixmap icon = UiImage(band.image);
    // The icon sits at x 20, centred vertically in the band; the caption starts at x 55.
    painter.drawPixmap(20, band.top + (kBandHeight - icon.height()) / 2, icon);
    painter.setPen(Qt::white);
    painter.drawText(QRect(55, band.top, width() - 55, kBandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromLatin1(band.caption));
  }
}

void TreeSplitWnd::resizeEvent(QResizeEvent*) {
  const int second = SecondBandTop();
  // At a height of 400, the path tree runs from y 60 and is 200 - 56 - 4 = 140 high. The type tree
  // starts at 260 and is also 140 high.
  pathTree_->setGeometry(6, kBandHeight + 4, width() - 12, second - kBandHeight - 4);
  typeTree_->setGeometry(6, second + kBandHeight + 4, width() - 12, height() - second - kBandHeight - 4);
}
