// What every page of the main window has: the head bar with the page's own
// buttons before the common ones ("Rate us", only once it has a real
// address, and "More"), and the commands of those buttons.
#pragma once

#include <QWidget>

class CDRMainFrame;
class CHeadBar;

class CDRPage : public QWidget {
  Q_OBJECT

public:
  explicit CDRPage(CDRMainFrame* frame);

  CDRMainFrame* Frame() const { return frame_; }
  CHeadBar* HeadBar() const { return headBar_; }

  // The page became the top page again (after a pop).
  virtual void OnPageReactivated() {}

public slots:
  // Commands of the head bar and the page's controls.
  virtual void OnCommand(int id);

protected:
  // Makes the head bar: the page's own buttons (AddHeadBarButtons), then
  // the common ones. Called from the constructor of the final page class.
  void CreateHeadBar();
  virtual void AddHeadBarButtons(CHeadBar* headBar) {}
  // Lays the page out for its size; the head bar is already stretched.
  virtual void LayoutPage(int width, int height) {}

  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  CDRMainFrame* frame_;
  CHeadBar* headBar_ = nullptr;
};
