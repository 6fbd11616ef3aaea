// The head bar's search button: a rounded grey rectangle with a caption and
// the magnifier at its right end.
#pragma once

#include <QAbstractButton>

class TextSearchBtn : public QAbstractButton {
  Q_OBJECT

public:
  static constexpr int kWidth = 182;
  static constexpr int kHeight = 30;

  TextSearchBtn(int command, const QString& tooltip, QWidget* parent);
  int Command() const { return command_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  int command_;
};
