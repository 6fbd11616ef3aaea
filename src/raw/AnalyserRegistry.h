// Creates the analysers for a list of file-type codes. One analyser can
// cover several codes (the compound-document analyser covers every Office
// format), so a code already covered by an analyser in the list adds none.
#pragma once

#include <cstdint>
#include <vector>

#include "raw/AnalyserFamilies.h"

// Whether an analyser of type analyserCode handles files of type code.
bool AnalyserCovers(int32_t analyserCode, int32_t code);

// For each code in order, unless an analyser in the list covers it, appends
// the analysers that the families create for it.
void CreateAnalysers(const std::vector<int32_t>& codes, AnalyserList& list);
