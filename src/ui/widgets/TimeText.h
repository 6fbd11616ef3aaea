// Times as the lists show them: local time, "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <QString>
#include <cstdint>

// secondsSince1970 in UTC; an empty text for 0 (no time).
QString ListTimeText(int64_t secondsSince1970);
