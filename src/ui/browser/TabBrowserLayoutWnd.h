// The right pane of a browser tab: the prompt strip at the top, the list or
// the thumbnail view framed below it, and the Recover and Back buttons at
// the bottom right. Commands of the buttons go to the page.
#pragma once

#include <QPointer>
#include <QWidget>

class CDiskListCtrl;
class CMsgPromptWnd;
class DRThumbnailCtrl;
class WizardButton;

class TabBrowserLayoutWnd : public QWidget {
  Q_OBJECT

public:
  explicit TabBrowserLayoutWnd(QWidget* parent);

  // The parts are made by the page and handed over here.
  void SetParts(CMsgPromptWnd* prompt, CDiskListCtrl* list, DRThumbnailCtrl* thumbs, WizardButton* next,
                WizardButton* back);
  // Shows the list or the thumbnails.
  void ShowThumbnails(bool on);
  void Relayout();

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  QRect ViewRect() const;

  QPointer<CMsgPromptWnd> prompt_;
  CDiskListCtrl* list_ = nullptr;
  DRThumbnailCtrl* thumbs_ = nullptr;
  WizardButton* next_ = nullptr;
  WizardButton* back_ = nullptr;
};
