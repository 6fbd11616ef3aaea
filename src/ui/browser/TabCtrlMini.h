// The browser's tab strip: a white 26-pixel band of tab headers over the
// content of the current tab.
#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

class CTabCtrlMini : public QWidget {
  Q_OBJECT

public:
  static constexpr int kBandHeight = 26;

  explicit CTabCtrlMini(QWidget* parent);

  int AddTab(QWidget* content, const QString& title);
  void SetTabText(int index, const QString& title);
  QString TabText(int index) const;
  int Count() const;
  int Current() const;
  void SetCurrent(int index);
  QWidget* Content(int index) const;

signals:
  // UM_TAB_CHANGED: the tab shown now.
  void tabChanged(int index);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  QTabBar* bar_;
  QStackedWidget* stack_;
};
