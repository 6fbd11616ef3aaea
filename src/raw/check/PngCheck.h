// PNG pictures: every chunk's CRC, up to IEND.
#pragma once

#include "raw/check/ContentCheck.h"

namespace qm::raw {

ContentCheckResult CheckPng(IContentSource& source);

}  // namespace qm::raw
