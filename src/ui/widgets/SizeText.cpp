#include "ui/widgets/SizeText.h"

QString SizeText(uint64_t bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int divisions = 0;
  while (value >= 1024.0 && divisions < 4) {
    value /= 1024.0;
    ++divisions;
  }
  const int decimals = value < 10 ? 3 : value < 100 ? 2 : value < 1000 ? 1 : 0;
  return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(kUnits[divisions]);
}
