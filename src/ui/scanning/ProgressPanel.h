// What the scan and tree panels share: a borderless panel 80 pixels high
// over the bottom of the home page's list area (from x = 247 to 7 pixels
// short of the right edge, its bottom 7 pixels above the window's), a title
// line, a Cancel button, and the mask over the window. While the panel
// lives the pages take no input; Enter pressed anywhere in the window is
// swallowed, and Escape does what Cancel does.
#pragma once

#include <QWidget>

class CDRMainFrame;
class CMaskWnd;
class QProgressBar;
class QLabel;
class WizardButton;

class CProgressPanel : public QWidget {
  Q_OBJECT

public:
  static constexpr int kLeft = 247;
  static constexpr int kRightGap = 7;
  static constexpr int kHeight = 80;
  static constexpr int kBottomGap = 87;

  // A panel taller than kHeight grows upwards; its bottom stays in place.
  CProgressPanel(CDRMainFrame* frame, const QString& title, int height = kHeight);
  ~CProgressPanel() override;

  QString Title() const;
  QProgressBar* Bar() const { return bar_; }
  WizardButton* CancelButton() const { return cancel_; }
  CMaskWnd* Mask() const { return mask_; }

protected:
  void SetTitle(const QString& title);
  CDRMainFrame* Frame() const { return frame_; }
  QLabel* MakeLabel(const QString& text, bool bold = false);
  // Places the controls for the panel's width.
  virtual void LayoutPanel(int width) = 0;
  // Cancel was pressed.
  virtual void OnCancel() = 0;

  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Place();

  CDRMainFrame* frame_;
  int height_;
  CMaskWnd* mask_;
  QLabel* title_;
  QProgressBar* bar_;
  WizardButton* cancel_;
};
