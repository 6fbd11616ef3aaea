// A text view whose content can be read, scrolled, selected and copied but
// not changed: of the key presses it gets it lets through only navigation
// and function keys and Ctrl+C.
#pragma once

#include <QPlainTextEdit>

class CROEdit : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit CROEdit(QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
