// A text whose "%1" stands for a count, written with its thousands grouped
// ("Checking 1,234 files").
#pragma once

#include <cstdint>
#include <string>

std::wstring GroupedNumber(uint64_t n);
// The text of the given number with "%1" replaced by the count.
std::wstring CountText(int id, uint64_t n);
