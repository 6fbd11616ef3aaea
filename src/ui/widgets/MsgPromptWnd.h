// A one-line message band with an icon, a text and a close button. Closing
// it asks the page to lay itself out without it, then removes the band.
#pragma once

#include <QWidget>

class QAbstractButton;

class CMsgPromptWnd : public QWidget {
  Q_OBJECT

public:
  static constexpr int kHeight = 34;

  CMsgPromptWnd(const QString& text, QWidget* page);

  const QString& Text() const { return text_; }
  QAbstractButton* CloseButton() const { return close_; }

signals:
  // The page lays itself out again; the band is gone by then.
  void relayout();

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void Close();

  QString text_;
  QAbstractButton* close_;
};
