// The strip of head-bar buttons: button i is 30 x 30 at x = 8 + 38 i; the
// strip is 38 n + 8 wide and 30 high.
#pragma once

#include <QWidget>
#include <vector>

class HeadBarBtn;

class HeadBarBtns : public QWidget {
  Q_OBJECT

public:
  explicit HeadBarBtns(QWidget* parent);

  // Appends a button; the strip grows to fit it.
  HeadBarBtn* AddButton(int command, int normalImage, int hoverImage, const QString& tooltip);
  HeadBarBtn* AddButton(int command, const QPixmap& normal, const QPixmap& hover, const QString& tooltip);
  HeadBarBtn* Button(int command) const;
  const std::vector<HeadBarBtn*>& Buttons() const { return buttons_; }

signals:
  void command(int id);

private:
  std::vector<HeadBarBtn*> buttons_;
};
