// The column header strip of a CDiskListCtrl: one button per column, which
// can be dragged sideways to reorder the columns (the first column stays
// first) and whose edges resize them (at least 30 pixels). A right-click
// opens a menu of every column title that shows or hides columns; the first
// column is always shown.
#pragma once

#include <QHeaderView>

class QStandardItemModel;

class CColumnHeadCtrl : public QHeaderView {
  Q_OBJECT

public:
  static constexpr int kHeight = 28;

  explicit CColumnHeadCtrl(QWidget* parent);

  void AddColumn(const QString& title, int width);
  QString ColumnTitle(int column) const;
  // The sort arrow on column (none for -1).
  void ShowSortArrow(int column, bool ascending);
  // Builds the show/hide menu (the caller runs it); each action's data is
  // its column.
  void FillColumnMenu(class QMenu* menu);

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  QStandardItemModel* titles_;
  int sortColumn_ = -1;
  bool ascending_ = true;
};
