// MP4 and QuickTime files: the top-level boxes fill the file, and every
// chunk the sample tables place (stco/co64 with stsz and stsc) lies inside it;
// H.264 and H.265 samples start with a NAL unit of a fitting length.
#pragma once

#include "raw/check/ContentCheck.h"

namespace qm::raw {

ContentCheckResult CheckMp4(IContentSource& source);

}  // namespace qm::raw
