// The thumbnail view: a grid of cells, one per model cell, each with a
// check box, a caption and a picture drawn by DrawThumbnail. The model is
// not owned. Notifications go out as signals, as the list control's.
#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <vector>

class IDRThumbnailModel;

class DRThumbnailCtrl : public QAbstractScrollArea {
  Q_OBJECT

public:
  DRThumbnailCtrl(QWidget* parent, int id);

  int Id() const { return id_; }
  IDRThumbnailModel* Model() const { return model_; }
  // Stores the model, clears the current cell, lays the grid out again.
  virtual void SetModel(IDRThumbnailModel* model);
  // Called for every visible cell on every paint, before DrawThumbnail.
  virtual void RequestThumbnail(int cell) {}
  // Draws the cell's picture in image; true when a picture was drawn, with
  // its rectangle in *drawn.
  virtual bool DrawThumbnail(QPainter& painter, int cell, const QRect& image, QRect* drawn) { return false; }

  int CurrentCell() const { return current_; }
  // Makes cell current (-1: none), repainting and scrolling it into view.
  void SetCurrentCell(int cell);
  int Columns() const;
  // A cell's rectangle in viewport coordinates.
  QRect CellRect(int cell) const;
  int CellAt(const QPoint& viewportPoint) const;

signals:
  void itemDoubleClicked(int id, int cell);
  void itemContext(int id, int cell);
  void itemOpen(int id, int cell);
  void goUp(int id);

protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

  // Repaints one cell.
  void UpdateCell(int cell);
  void UpdateScrollRange();

private:
  void PaintCell(QPainter& painter, int cell);
  void ToggleCheck(int cell);
  bool OverCheckBox(int cell, const QPoint& viewportPoint) const;

  int id_;
  IDRThumbnailModel* model_ = nullptr;
  int current_ = -1;
  QPoint pointer_{-1, -1};
  std::vector<QPixmap> checkBoxes_;
  QPixmap badge_;
};
