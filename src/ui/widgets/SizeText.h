// Byte counts as the lists show them: divided by 1024 up to four times,
// with three significant places ("5.000 B", "12.34 MB", "1023 KB").
#pragma once

#include <QString>
#include <cstdint>

QString SizeText(uint64_t bytes);
