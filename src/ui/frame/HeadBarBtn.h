// An image button of the head bar: its image centred on the bar's colour;
// the hover image while the pointer is over it, it is pressed, or (for a
// toggle) it is on. Tab reaches it (a dotted frame shows the focus);
// Space or Enter presses it.
#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QPixmap>

class HeadBarBtn : public QAbstractButton {
  Q_OBJECT

public:
  HeadBarBtn(int command, const QPixmap& normal, const QPixmap& hover, const QString& tooltip, QWidget* parent);

  int Command() const { return command_; }
  QSize sizeHint() const override { return {30, 30}; }
  // The tooltip names the button's keyboard shortcut after its name.
  void SetShortcutHint(const QKeySequence& keys);

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int command_;
  QPixmap normal_;
  QPixmap hover_;
  bool hovered_ = false;
};
