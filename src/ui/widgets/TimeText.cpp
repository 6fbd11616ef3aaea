/*
 * Formats Unix seconds as local "yyyy-MM-dd HH:mm:ss", and gives an empty text for zero.
 */
#include "ui/widgets/TimeText.h"

#include <QDateTime>

QString ListTimeText(int64_t secondsSince1970) {
  if (secondsSince1970 == 0) return {};
  return QDateTime::fromSecsSinceEpoch(secondsSince1970).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
