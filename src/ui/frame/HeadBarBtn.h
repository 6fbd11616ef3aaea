// An image button of the head bar: its image centred on the bar's colour;
// the hover image while the pointer is over it, it is pressed, or (for a
// toggle) it is on.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class HeadBarBtn : public QAbstractButton {
  Q_OBJECT

public:
  HeadBarBtn(int command, const QPixmap& normal, const QPixmap& hover, const QString& tooltip, QWidget* parent);

  int Command() const { return command_; }
  QSize sizeHint() const override { return {30, 30}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  int command_;
  QPixmap normal_;
  QPixmap hover_;
  bool hovered_ = false;
};
