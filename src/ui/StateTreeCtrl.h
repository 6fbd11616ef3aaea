// The trees of the browser's left panel. With state boxes (the path tree)
// each item shows its node's three-state check box; a click on the box,
// Space on the selected item or a double-click on the box asks the page to
// toggle the node (stateClicked) instead of changing the box itself.
#pragma once

#include <QTreeWidget>

class CFileNode;

class CStateTreeCtrl : public QTreeWidget {
  Q_OBJECT

public:
  static constexpr int kNodeRole = Qt::UserRole;
  static constexpr int kTypeCodeRole = Qt::UserRole + 1;

  CStateTreeCtrl(QWidget* parent, int id, bool stateBoxes);

  int Id() const { return id_; }
  static CFileNode* NodeOf(const QTreeWidgetItem* item);
  // The item carrying node; null when there is none.
  QTreeWidgetItem* ItemOf(const CFileNode* node) const;
  // Sets every item's box from its node's check state.
  void RefreshStates();

signals:
  void stateClicked(QTreeWidgetItem* item);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  bool OnStateBox(const QPoint& pos, QTreeWidgetItem** item) const;

  int id_;
  bool stateBoxes_;
};
