#include "raw/AnalyserFamilies.h"

void CreateDocumentAnalysers(int32_t, AnalyserList&) {}
