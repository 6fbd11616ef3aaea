// The owner-drawn list of the home page, the file browser and the search
// results: a column header over a row area that paints every row from an
// IListModel. Rows can carry an image from the control's image strip, a
// check box, a push button cell and option boxes; group rows stay in place
// when the list is sorted. The model is not owned.
#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <vector>

#include "ui/widgets/IListModel.h"
#include "ui/widgets/ListColumn.h"

class CColumnHeadCtrl;
class DiskListAccessible;

class CDiskListCtrl : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr int kCheckBoxSize = 16;
  static constexpr int kButtonWidth = 100;
  static constexpr int kButtonHeight = 30;

  // imageStrip names the strip of row images in the artwork ("" for none).
  CDiskListCtrl(QWidget* parent, IListModel* model, const QString& imageStrip, int id = 0);

  int Id() const { return id_; }

  // Columns are numbered in the order they are added. Size and time
  // columns take the width their widest text needs in the list's font,
  // other kinds the width given; no column is narrower than its title.
  int AddColumn(const QString& title, int kind, int width);
  void SetColumnFormat(int column, std::function<QString(int)> format, std::function<int(int, int)> compare);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const ListColumn& Column(int column) const { return columns_.at(static_cast<size_t>(column)); }
  void SetColumnHidden(int column, bool hidden);
  // The column takes what the others leave of the list's width (the
  // others keep theirs), so that names and paths use a wide window.
  void SetStretchColumn(int column);
  // Column widths, order and shown columns are kept under key between
  // runs (LayoutMemory.h); call once the columns are added.
  void RememberColumns(const QString& key);
  bool IsColumnHidden(int column) const;
  CColumnHeadCtrl* Header() const { return header_; }

  // Replaces the model: new scroll ranges, sorted by the current sort
  // column, no selection.
  void SetModel(IListModel* model);
  IListModel* Model() const { return model_; }

  void SetRowHeight(int height);
  int RowHeight() const { return rowHeight_; }
  // Pixels the first cell keeps for the row image before its text.
  void SetImageReserve(int pixels);
  void SetEmptyPicture(const QPixmap& picture);
  void SetEmptyText(const QString& text);
  // The text an empty list shows.
  QString EmptyText() const;
  void SetCheckBoxes(bool on);
  void SetFoldersFirst(bool on);

  // Ignored when row is selected already or out of range; otherwise the row
  // is scrolled fully into view and selectionChanged is sent.
  void SelectRow(int row);
  int SelectedRow() const { return selected_; }

  // As a click on the column's header: the sort column again reverses the
  // direction, another column sorts ascending. Button columns do not sort.
  void SortByColumn(int column);
  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }
  // Model rows in the order they are shown.
  const std::vector<int>& DisplayOrder() const { return order_; }
  int DisplayPosition(int row) const;

  // Where a row, a cell and its active parts are, in viewport coordinates.
  QRect RowRect(int row) const;
  QRect CellRect(int row, int column) const;
  QRect ButtonRect(int row, int column) const;
  QRect CheckBoxRect(int row) const;
  std::vector<QRect> OptionBoxRects(int row, int column) const;
  // What a cell of a text, size, string, custom, number or time column shows.
  QString CellText(int row, int column) const;
  // Where a cell's text goes (after the box and the image in the first
  // column), in viewport coordinates.
  QRect TextRect(int row, int column) const;
  // Whether the cell shows its whole text (in as many lines as the row
  // height allows, at most two); a cut cell shows it as its tooltip.
  bool CellTextFits(int row, int column) const;
  // The tooltip at a point of the rows: the model's own for the cell, else
  // the text of a cut cell.
  QString ToolTipAt(const QPoint& viewportPoint) const;

  // What the keyboard and assistive tools reach of a row: its box, which
  // toggles as a click on it does, and its push button.
  bool HasCheckBox(int row) const;
  void ToggleCheckBox(int row);
  // The column of row's push button; -1 when it has none.
  int ButtonColumn(int row) const;
  void PressButton(int row);

signals:
  void rowAction(int id, int row);        // a button cell was clicked, or Space on a row without a box
  void itemOpen(int id, int row);         // Enter on the selected row
  void goUp(int id);                      // Backspace
  void itemDoubleClicked(int id, int row);
  void itemContext(int id, int row);      // right-press, after selecting the row
  void selectionChanged(int id, int row);
  void orderChanged(int id);              // sorted anew (not sent for a new model)

protected:
  void paintEvent(QPaintEvent*) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  enum Part { kNone, kRow, kCheckBox, kButton, kOption };
  struct Hit {
    int row = -1;
    int column = -1;
    Part part = kNone;
    int option = -1;
    bool operator==(const Hit& o) const {
      return row == o.row && column == o.column && part == o.part && option == o.option;
    }
  };

  Hit HitTest(const QPoint& pos) const;
  // A column's width: what its widest text and its title need.
  int FittedWidth(int kind, const QString& title, int width) const;
  // Where the first cell's image starts, and the pixels kept for it (the
  // image itself in *pixmap).
  int ImageLeft(int row) const;
  int ImageReserve(int row, QPixmap* pixmap) const;
  int CellLineCapacity() const;
  // The cell's font (italic where the model says so), and the badges drawn
  // after its text.
  QFont CellFontOf(int row, int column) const;
  int BadgesWidth(const std::vector<CellBadge>& badges) const;
  QColor TextColourOf(int row, int column) const;
  void PaintBadges(QPainter& painter, const std::vector<CellBadge>& badges, QPoint leftMiddle);
  void Resort();
  void UpdateScrollRanges();
  void PlaceHeader();
  void ScrollIntoView(int row);
  bool IsCaptionRow(int row) const;
  // The frame takes the highlight colour while the list has the focus.
  void ShowFocusFrame(bool focused);
  int RowTop(int position) const;

  void PaintEmpty(QPainter& painter);
  void PaintRow(QPainter& painter, int position);
  void PaintCaptionRow(QPainter& painter, int row, const QRect& rowRect);
  void PaintCell(QPainter& painter, int row, int column, const QRect& cell, bool first);
  void PaintButton(QPainter& painter, int row, int column);
  void PaintOptions(QPainter& painter, int row, int column, const QRect& cell);
  void PaintCheckBox(QPainter& painter, const QRect& box, int state, bool hot);

  int id_;
  IListModel* model_;
  CColumnHeadCtrl* header_;
  std::vector<ListColumn> columns_;
  std::vector<int> order_;
  std::vector<int> positions_;  // model row -> display position
  int sortColumn_ = -1;
  bool ascending_ = true;
  int selected_ = -1;
  int rowHeight_ = 24;
  int imageReserve_ = 0;
  bool checkBoxes_ = false;
  bool foldersFirst_ = false;
  std::vector<QPixmap> images_;
  std::vector<QPixmap> checkImages_;
  QPixmap emptyPicture_;
  QString emptyText_;
  Hit hover_;
  Hit pressed_;
  // The list's accessible interface while one exists; told of new models.
  DiskListAccessible* accessible_ = nullptr;
  friend class DiskListAccessible;
};
