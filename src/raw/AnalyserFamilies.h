// Each family of formats creates its analysers for a type code. The registry
// asks the families in turn; a family appends nothing for codes not its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raw/RawFileAnalyser.h"

using AnalyserList = std::vector<std::unique_ptr<IRawFileAnalyser>>;

// Photographs and raster images (images/).
void CreateImageAnalysers(int32_t code, AnalyserList& out);
// Audio and video (media/).
void CreateMediaAnalysers(int32_t code, AnalyserList& out);
// Documents, drawings, mail stores and archives (docs/).
void CreateDocumentAnalysers(int32_t code, AnalyserList& out);
