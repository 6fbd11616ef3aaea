// The browser's left panel: "File list by its path" over the path tree and
// "File list by its type" over the type tree, each under a dark caption
// band.
#pragma once

#include <QWidget>

class CStateTreeCtrl;

class TreeSplitWnd : public QWidget {
  Q_OBJECT

public:
  static constexpr int kBandHeight = 56;
  static constexpr int kWidth = 240;

  TreeSplitWnd(QWidget* parent, CStateTreeCtrl* pathTree, CStateTreeCtrl* typeTree);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  int SecondBandTop() const { return height() / 2; }

  CStateTreeCtrl* pathTree_;
  CStateTreeCtrl* typeTree_;
};
