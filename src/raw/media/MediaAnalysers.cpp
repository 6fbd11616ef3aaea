#include "raw/AnalyserFamilies.h"

void CreateMediaAnalysers(int32_t, AnalyserList&) {}
