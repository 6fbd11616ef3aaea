// ZIP archives: every entry's data inflated (or read, when stored) and
// compared with the CRC and size of its local header.
#pragma once

#include "raw/check/ContentCheck.h"

namespace qm::raw {

ContentCheckResult CheckZip(IContentSource& source);

}  // namespace qm::raw
