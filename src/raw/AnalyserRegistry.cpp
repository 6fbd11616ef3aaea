#include "raw/AnalyserRegistry.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool In(int32_t code, std::initializer_list<int32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool AnalyserCovers(int32_t analyserCode, int32_t code) {
  switch (analyserCode) {
    case 43:
      return In(code, {2, 20, 34, 38, 42, 43, 47, 48, 52, 56, 61, 63, 64, 66});
    case 45:
      return code == 4 || code == 45;
    case 74:
      return code >= 74 && code <= 76;
    case 77:
      return code >= 77 && code <= 79;
    default:
      return analyserCode == code;
  }
}

void CreateAnalysers(const std::vector<int32_t>& codes, AnalyserList& list) {
  for (int32_t code : codes) {
    bool covered = std::any_of(list.begin(), list.end(),
                               [&](const std::unique_ptr<IRawFileAnalyser>& a) { return AnalyserCovers(a->GetType(), code); });
    if (covered) continue;
    CreateImageAnalysers(code, list);
    CreateMediaAnalysers(code, list);
    CreateDocumentAnalysers(code, list);
  }
}
