// What the windows remember between runs in the user's settings: the main
// window's size and the lists' column widths and order. Off until the
// program turns it on (tests leave the user's settings alone).
#pragma once

#include <QByteArray>
#include <QString>

void RememberLayout(bool on);
bool LayoutRemembered();

// The state kept under key; empty when none is kept or memory is off.
QByteArray RecalledLayout(const QString& key);
void KeepLayout(const QString& key, const QByteArray& state);
