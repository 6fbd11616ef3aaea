/*
 * Fills a string-table text with arguments: %1 to %9 take arguments 0 to 8, while a placeholder
 * with no argument and any other % stay as written.
 */
#include "cli/CliText.h"

#include <vector>

#include "app/StringTable.h"
#include "app/WideText.h"

std::string CliText(int id, std::initializer_list<std::string> arguments) {
  const std::string text = WideToUtf8(LoadText(id));
  const std::vector<std::string> args(arguments);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}
