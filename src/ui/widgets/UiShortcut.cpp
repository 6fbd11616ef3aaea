/*
 * Adds a shortcut's native key text to a label, and creates shortcuts that belong to a page.
 */
#include "ui/widgets/UiShortcut.h"

#include <QShortcut>
#include <QWidget>

QString WithShortcut(const QString& text, const QKeySequence& keys) {
  return text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}

QShortcut* AddPageShortcut(QWidget* page, const QKeySequence& keys, std::function<void()> action) {
  auto* shortcut = new QShortcut(keys, page);
  // The shortcut fires only while the focus is in page or one of its children. With page as the
  // context object, the action is dropped when the page is destroyed.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(shortcut, &QShortcut::activated, page, std::move(action));
  return shortcut;
}
