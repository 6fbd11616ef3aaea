#include "raw/AnalyserRegistry.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool In(int32_t code, std::initializer_list<int32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Types that one analyser finds together, whichever of them created it.
constexpr std::initializer_list<int32_t> kIsoMedia = {1, 39, 41, 89, 90, 91, 92};
constexpr std::initializer_list<int32_t> kTiffRaw = {69, 70, 71, 72, 93, 94, 95, 96};
constexpr std::initializer_list<int32_t> kTransportStreams = {103, 104};

}  // namespace

bool AnalyserCovers(int32_t analyserCode, int32_t code) {
  for (auto family : {kIsoMedia, kTiffRaw, kTransportStreams}) {
    if (In(analyserCode, family)) return In(code, family);
  }
  switch (analyserCode) {
    // Early Word files (20) have an analyser of their own.
    case 43:
      return In(code, {2, 34, 38, 42, 43, 47, 48, 52, 56, 61, 63, 64, 66});
    case 67:
      return In(code, {67, 87, 88, 98, 99, 100, 101, 102});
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
