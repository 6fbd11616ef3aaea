/*
 * Fills a string-table text: each %1 to %9 becomes the matching argument, while a lone %, %0 or a
 * number past the arguments stays as written.
 */
#include "scan/SessionText.h"

#include <vector>

#include "app/StringTable.h"

namespace qm {

std::wstring SessionText(int id, std::initializer_list<std::wstring> args) {
  const std::vector<std::wstring> values(args);
  const std::wstring pattern = LoadText(id);
  std::wstring out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
    // One digit only: %12 is the first argument followed by 2.
    if (pattern[i] == L'%' && next >= L'1' && next <= L'9' && static_cast<size_t>(next - L'1') < values.size()) {
      out += values[static_cast<size_t>(next - L'1')];
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

}  // namespace qm
