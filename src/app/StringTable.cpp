#include "app/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entry {
  int id;
  const wchar_t* text;
};

// Each area keeps its texts in its own list; the lists are merged here.
constexpr Entry kEntries[] = {
#include "app/strings/general.inc"
#include "app/strings/filetypes.inc"
#include "app/strings/builders.inc"
#include "app/strings/ui.inc"
#include "app/strings/report.inc"
#include "app/strings/scan.inc"
#include "app/strings/cli.inc"
#include "app/strings/imager.inc"
#include "app/strings/session.inc"
};

}  // namespace

std::wstring LoadText(int id) {
  for (const Entry& e : kEntries) {
    if (e.id == id) return e.text;
  }
  return {};
}
