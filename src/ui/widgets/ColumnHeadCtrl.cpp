/*
 * A horizontal header whose titles are kept in its own item model and drawn by hand with an
 * optional sort arrow. AddColumn appends a model column and sizes its section. The context menu
 * built by FillColumnMenu flips a section's hidden state using the column number stored in each
 * action.
 */
#include "ui/widgets/ColumnHeadCtrl.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>

#include "ui/widgets/ListColumn.h"
#include "ui/widgets/UiStyle.h"

CColumnHeadCtrl::CColumnHeadCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), titles_(new QStandardItemModel(0, 0, this)) {
  setModel(titles_);
  setSectionsMovable(true);
  setFirstSectionMovable(false);
  setSectionsClickable(true);
  setHighlightSections(false);
  setMinimumSectionSize(ListColumn::kMinWidth);
  setStretchLastSection(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setFixedHeight(kHeight);
  setFont(TahomaFont(13));
}

void CColumnHeadCtrl::AddColumn(const QString& title, int width) {
  const int column = titles_->columnCount();
  // Columns are only appended, so the new column's index is the old count.
  titles_->insertColumns(column, 1);
  titles_->setHeaderData(column, Qt::Horizontal, title);
  resizeSection(column, std::max(width, ListColumn::kMinWidth));
}

QString CColumnHeadCtrl::ColumnTitle(int column) const {
  return titles_->headerData(column, Qt::Horizontal).toString();
}

void CColumnHeadCtrl::ShowSortArrow(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  viewport()->update();
}

void CColumnHeadCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  // The background is an even mix of the palette's base and window colours.
  painter->fillRect(rect, uicolor::Blend(palette().color(QPalette::Base), palette().color(QPalette::Window), 0.5));
  painter->setPen(uicolor::Line(palette()));
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  // A vertical divider on the right edge, inset 5 pixels at the top and bottom.
  painter->drawLine(rect.topRight() + QPoint(0, 5), rect.bottomRight() - QPoint(0, 5));
  painter->setPen(palette().color(QPalette::Text));
  painter->setFont(font());
  // The title keeps 8 pixels on the left and 18 on the right, where the arrow is centred 11 pixels
  // in from the right edge.
  QRect text = rect.adjusted(8, 0, -18, 0);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    fontMetrics().elidedText(ColumnTitle(logicalIndex), Qt::ElideRight, text.width()));
  if (logicalIndex == sortColumn_) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF c(rect.right() - 11, rect.center().y() + 0.5);
    QPainterPath arrow;
    // An ascending arrow has its tip 3 pixels above the centre and its base 2 below it; descending
    // mirrors this.
    if (ascending_) {
      arrow.moveTo(c + QPointF(-4, 2));
      arrow.lineTo(c + QPointF(4, 2));
      arrow.lineTo(c + QPointF(0, -3));
    } else {
      arrow.moveTo(c + QPointF(-4, -2));
      arrow.lineTo(c + QPointF(4, -2));
      arrow.lineTo(c + QPointF(0, 3));
    }
    arrow.closeSubpath();
    painter->fillPath(arrow, uicolor::Faint(palette()));
  }
  painter->restore();
}

void CColumnHeadCtrl::FillColumnMenu(QMenu* menu) {
  for (int column = 0; column < count(); ++column) {
    QAction* action = menu->addAction(ColumnTitle(column));
    action->setCheckable(true);
    // Column 0 is always checked and disabled, so the menu can never hide it.
    action->setChecked(column == 0 || !isSectionHidden(column));
    action->setEnabled(column != 0);
    action->setData(column);
  }
}

void CColumnHeadCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  FillColumnMenu(&menu);
  if (QAction* chosen = menu.exec(event->globalPos())) {
    const int column = chosen->data().toInt();
    setSectionHidden(column, !isSectionHidden(column));
  }
}
