/*
 * Turns string-table texts and the configured product name from wide strings into QStrings.
 */
#include "ui/widgets/UiText.h"

#include "app/DRConfig.h"
#include "app/StringTable.h"

QString UiText(int id) { return QString::fromStdWString(LoadText(id)); }

QString ProductName() { return QString::fromStdWString(GetConfig().ProductName()); }
