/*
 * Filters the key presses of a read-only plain text view. Navigation keys, F1 to F35 and Ctrl+C
 * reach the base editor, so the view can still be moved through, selected and copied. Every other
 * key is accepted and dropped, so it neither edits the text nor reaches the parent widget.
 */
#include "report/ROEdit.h"

#include <QKeyEvent>

namespace {

bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return true;
    default:
      return false;
  }
}

// Relies on Qt::Key_F1 to Qt::Key_F35 forming one contiguous range of key codes.
bool IsFunctionKey(int key) { return key >= Qt::Key_F1 && key <= Qt::Key_F35; }

}  // namespace

CROEdit::CROEdit(QWidget* parent) : QPlainTextEdit(parent) {
  // Read-only also keeps pasting and dropping out; the keyboard still moves
  // and selects.
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setUndoRedoEnabled(false);
}

void CROEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool copy = key == Qt::Key_C && (event->modifiers() & Qt::ControlModifier);
  if (IsNavigationKey(key) || IsFunctionKey(key) || copy) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // Accepting marks the key as handled, so it does not pass on to the parent widget.
  event->accept();
}
