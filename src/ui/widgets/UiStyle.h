// Fonts and colours the windows share. Tahoma, Arial and Lucida Sans
// Unicode are asked for first; the desktop's sans-serif font stands in
// where they are missing.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

QFont UiFont(const QString& family, int pixelSize, int weight = QFont::Normal);

inline QFont TahomaFont(int pixelSize, int weight = QFont::Normal) {
  return UiFont(QStringLiteral("Tahoma"), pixelSize, weight);
}

namespace uicolor {
inline const QColor kHeadBar{0x31, 0x31, 0x31};
inline const QColor kText{0x1E, 0x1E, 0x1E};
inline const QColor kSeparator{0xD2, 0xD2, 0xD2};
inline const QColor kGroupSelection{0xDD, 0xDD, 0xDD};
inline const QColor kRowSelection{0xDC, 0xEB, 0xF7};
inline const QColor kRowHover{0xF3, 0xF7, 0xFB};
inline const QColor kPrompt{0xFF, 0xF6, 0xD7};
inline const QColor kButtonCaption{0xF0, 0xF0, 0xF0};
inline const QColor kPanel{0xEC, 0xE9, 0xD8};
inline const QColor kLeftColumn{0xF2, 0xF2, 0xF2};
inline const QColor kAccent{0xE8, 0x77, 0x2E};

// Colours drawn from the palette, so that light and dark themes both hold:
// t of the way from a to b.
QColor Blend(const QColor& a, const QColor& b, double t);
// A selected row, a row under the pointer: the highlight over the base.
inline QColor Selection(const QPalette& p) { return Blend(p.color(QPalette::Base), p.color(QPalette::Highlight), 0.28); }
inline QColor Hover(const QPalette& p) { return Blend(p.color(QPalette::Base), p.color(QPalette::Highlight), 0.08); }
// Lines between rows and around lists.
inline QColor Line(const QPalette& p) { return Blend(p.color(QPalette::Base), p.color(QPalette::Text), 0.13); }
// Secondary text: a device's location under its name, hints.
inline QColor Faint(const QPalette& p) { return Blend(p.color(QPalette::Base), p.color(QPalette::Text), 0.6); }
}  // namespace uicolor
