// Texts of the string table as Qt strings.
#pragma once

#include <QString>

// The text of the given number ("" when there is none).
QString UiText(int id);
// The product name: the caption of the message boxes.
QString ProductName();
