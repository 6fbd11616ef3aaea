/*
 * A QTreeWidget whose items each carry a CFileNode pointer in kNodeRole and, with state boxes, a
 * check box copied from the node's check state. Clicks and double-clicks on the box, and Space,
 * are turned into stateClicked and swallowed. The box therefore changes only when the page updates
 * the node and calls RefreshStates. Items without a tooltip of their own get one showing their
 * whole text when the view clips them.
 */
#include "ui/StateTreeCtrl.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "fs/FileNode.h"

namespace {

// A null node or record, and any state other than full or partial, shows an empty box.
Qt::CheckState BoxOf(const CFileNode* node) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  switch (record ? record->GetCheckState() : uint8_t{CHECK_NONE}) {
    case CHECK_FULL: return Qt::Checked;
    case CHECK_PARTIAL: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

}  // namespace

CStateTreeCtrl::CStateTreeCtrl(QWidget* parent, int id, bool stateBoxes)
    : QTreeWidget(parent), id_(id), stateBoxes_(stateBoxes) {
  setHeaderHidden(true);
  setColumnCount(1);
  setFrameStyle(QFrame::NoFrame);
  setIconSize({16, 16});
  setExpandsOnDoubleClick(true);
  // Long names (a lost volume's label) widen the column and the tree
  // scrolls sideways instead of cutting them.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

bool CStateTreeCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // An item without a tooltip of its own that runs past the visible
    // part shows its whole text.
    if (index.isValid() && index.data(Qt::ToolTipRole).toString().isEmpty()) {
      // An item counts as clipped when it reaches the viewport's right edge, or starts left of the
      // viewport after sideways scrolling.
      if (visualRect(index).right() >= viewport()->width() || visualRect(index).left() < 0) {
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport());
      } else {
        QToolTip::hideText();
      }
      // Returning true keeps the base class from showing its own tip; items with a tooltip of
      // their own go on to the base class.
      return true;
    }
  }
  return QTreeWidget::viewportEvent(event);
}

CFileNode* CStateTreeCtrl::NodeOf(const QTreeWidgetItem* item) {
  // The page stores the pointer as void*; the tree does not own the node.
  return item ? static_cast<CFileNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* CStateTreeCtrl::ItemOf(const CFileNode* node) const {
  // This is a linear walk over every item, collapsed ones included; the iterator needs a non-const
  // tree, hence the cast.
  for (QTreeWidgetItemIterator it(const_cast<CStateTreeCtrl*>(this)); *it; ++it) {
    if (NodeOf(*it) == node) return *it;
  }
  return nullptr;
}

void CStateTreeCtrl::RefreshStates() {
  if (!stateBoxes_) return;
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    // An item without check-state data draws no box at all, though it reads
    // as unchecked: compare the data, not checkState().
    const Qt::CheckState box = BoxOf(NodeOf(*it));
    const QVariant shown = (*it)->data(0, Qt::CheckStateRole);
    // Only changed boxes are written, so refreshing an unchanged tree sets nothing.
    if (!shown.isValid() || shown.toInt() != box) (*it)->setCheckState(0, box);
  }
}

bool CStateTreeCtrl::OnStateBox(const QPoint& pos, QTreeWidgetItem** item) const {
  if (!stateBoxes_) return false;
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return false;
  QStyleOptionViewItem option;
  // initViewItemOption is not const, hence the cast.
  const_cast<CStateTreeCtrl*>(this)->initViewItemOption(&option);
  option.rect = visualRect(index);
  // The flag makes the style place the indicator as it is drawn for a checkable item, so the hit
  // rectangle matches the box on screen.
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
  if (!box.contains(pos)) return false;
  *item = itemFromIndex(index);
  return true;
}

void CStateTreeCtrl::mousePressEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = nullptr;
  // The press never reaches the base class, so a click on a box neither selects an item nor moves
  // the current item.
  if (event->button() == Qt::LeftButton && OnStateBox(event->position().toPoint(), &item)) {
    emit stateClicked(item);
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void CStateTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = nullptr;
  // A double-click on the box counts as one more toggle and does not expand or collapse the item.
  if (event->button() == Qt::LeftButton && OnStateBox(event->position().toPoint(), &item)) {
    emit stateClicked(item);
    return;
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

void CStateTreeCtrl::keyPressEvent(QKeyEvent* event) {
  // Without state boxes, Space goes to the base class.
  if (stateBoxes_ && event->key() == Qt::Key_Space && currentItem()) {
    emit stateClicked(currentItem());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}
