/*
 * Fills the first "%1" of a loaded text with the count, its digits grouped in threes.
 */
#include "app/CountText.h"

#include "app/StringTable.h"

std::wstring GroupedNumber(uint64_t n) {
  std::wstring digits = std::to_wstring(n);
  // 1234567 becomes "1,234,567".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return digits;
}

std::wstring CountText(int id, uint64_t n) {
  std::wstring text = LoadText(id);
  if (const size_t at = text.find(L"%1"); at != std::wstring::npos) text.replace(at, 2, GroupedNumber(n));
  return text;
}
