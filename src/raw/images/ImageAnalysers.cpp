#include "raw/AnalyserFamilies.h"

void CreateImageAnalysers(int32_t, AnalyserList&) {}
