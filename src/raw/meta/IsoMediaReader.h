// Metadata of ISO media files (MP4, MOV, 3GP, HEIF): a clip's creation time
// from its movie header and the camera from its user data; a HEIF picture's
// Exif item, found through its item information and locations.
#pragma once

#include "raw/meta/CarvedBytes.h"
#include "raw/meta/CarvedMetadata.h"

namespace qm::raw {

bool ReadIsoMediaMetadata(CarvedBytes& bytes, CarvedMetadata* out);

}  // namespace qm::raw
