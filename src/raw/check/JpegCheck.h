// JPEG pictures: the segments, then the entropy-coded data of every scan
// decoded with the picture's own Huffman tables (baseline and progressive),
// restart markers in their order, up to the end marker.
#pragma once

#include "raw/check/ContentCheck.h"

namespace qm::raw {

ContentCheckResult CheckJpeg(IContentSource& source);

}  // namespace qm::raw
