// Times as the desktop shows them: list times, and the elapsed and
// remaining times of the progress dialogs with the clock they count by.
#pragma once

#include <QString>
#include <cstdint>

// secondsSince1970 in UTC; an empty text for 0 (no time).
QString ListTimeText(int64_t secondsSince1970);

// "HH:MM:SS" of a number of milliseconds (hours unbounded; below 0 is 0).
QString HmsText(int64_t ms);

// Milliseconds of the steady clock the progress dialogs time with.
int64_t SteadyMs();
