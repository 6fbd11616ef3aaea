// A PDF document's title from its Info dictionary, looked for in the first
// and last 64 KiB: the trailer names the object, the object holds /Title.
#pragma once

#include "raw/meta/CarvedBytes.h"
#include "raw/meta/CarvedMetadata.h"

namespace qm::raw {

bool ReadPdfMetadata(CarvedBytes& bytes, CarvedMetadata* out);

}  // namespace qm::raw
