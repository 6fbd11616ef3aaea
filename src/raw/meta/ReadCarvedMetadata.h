// The metadata of a carved file, read by the reader of its type's family.
#pragma once

#include <cstdint>

#include "raw/meta/CarvedBytes.h"
#include "raw/meta/CarvedMetadata.h"

namespace qm::raw {

// What a name made from metadata says of a type.
enum class MetadataKind { kNone, kPhotoOrClip, kDocument, kSong };

MetadataKind KindOfType(int32_t fileType);
// False when the type has no reader or the file holds nothing usable.
bool ReadCarvedMetadata(int32_t fileType, CarvedBytes& bytes, CarvedMetadata* out);

}  // namespace qm::raw
