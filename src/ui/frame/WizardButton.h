// A button of the wizard group: drawn from its normal and hover images with
// a light caption, or, without images, as a plain button.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class WizardButton : public QAbstractButton {
  Q_OBJECT

public:
  WizardButton(int command, const QString& text, const QString& tooltip, QWidget* parent);

  // Without images the button is drawn plain.
  void SetImages(int normalImage, int hoverImage);
  int Command() const { return command_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  // Enter presses the button, as Space does.
  void keyPressEvent(QKeyEvent* event) override;

private:
  int command_;
  int normalImage_ = 0;
  int hoverImage_ = 0;
  bool hovered_ = false;
};
