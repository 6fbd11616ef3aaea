// The dark bar across the top of every page: the title at the left, the
// image buttons at the right. Button commands go to the page.
#pragma once

#include <QWidget>

class HeadBarBtns;

class CHeadBar : public QWidget {
  Q_OBJECT

public:
  static constexpr int kHeight = 51;

  explicit CHeadBar(QWidget* page);

  void SetTitle(const QString& title);
  const QString& Title() const { return title_; }
  HeadBarBtns* Buttons() const { return buttons_; }

signals:
  void command(int id);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PlaceButtons();

  QString title_;
  HeadBarBtns* buttons_;
};
