// Keyboard shortcuts of the pages: each works while its page is the one
// shown and holds the focus somewhere inside, and is named in the tooltip
// of the control it stands for.
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

class QShortcut;
class QWidget;

// "text (Ctrl+O)" in the desktop's own spelling of the keys.
QString WithShortcut(const QString& text, const QKeySequence& keys);

// A shortcut of page (and everything in it) that runs action.
QShortcut* AddPageShortcut(QWidget* page, const QKeySequence& keys, std::function<void()> action);
