// The tile of a recovery mode in the home page's left column: its picture
// and its title; shown pressed while its mode is the current one.
#pragma once

#include <QAbstractButton>

class CModeTile : public QAbstractButton {
  Q_OBJECT

public:
  CModeTile(const QString& title, int normalImage, int pressedImage, const QFont& titleFont, QWidget* parent);

  QSize sizeHint() const override { return {216, 168}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int normalImage_;
  int pressedImage_;
  QFont titleFont_;
};
