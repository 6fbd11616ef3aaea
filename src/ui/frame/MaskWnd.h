// A nearly transparent black layer over the whole main window while a
// progress panel runs; it takes the pointer's clicks so that nothing under
// it reacts.
#pragma once

#include <QWidget>

class CMaskWnd : public QWidget {
  Q_OBJECT

public:
  static constexpr int kAlpha = 5;

  explicit CMaskWnd(QWidget* frame);

protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};
