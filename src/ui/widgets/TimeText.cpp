#include "ui/widgets/TimeText.h"

#include <QDateTime>
#include <chrono>

QString ListTimeText(int64_t secondsSince1970) {
  if (secondsSince1970 == 0) return {};
  return QDateTime::fromSecsSinceEpoch(secondsSince1970).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString HmsText(int64_t ms) {
  const int64_t seconds = ms < 0 ? 0 : ms / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
