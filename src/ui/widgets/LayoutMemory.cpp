/*
 * Stores layout blobs in QSettings under "layout/" plus the key while the switch is on; when it is
 * off, recall gives an empty array and keeping writes nothing.
 */
#include "ui/widgets/LayoutMemory.h"

#include <QSettings>

namespace {
bool remembered = false;
}  // namespace

void RememberLayout(bool on) { remembered = on; }
bool LayoutRemembered() { return remembered; }

QByteArray RecalledLayout(const QString& key) {
  if (!remembered) return {};
  return QSettings().value(QStringLiteral("layout/") + key).toByteArray();
}

void KeepLayout(const QString& key, const QByteArray& state) {
  if (remembered) QSettings().setValue(QStringLiteral("layout/") + key, state);
}
