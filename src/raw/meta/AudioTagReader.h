// A song's artist and title: ID3v2 (2.2, 2.3, 2.4) at the start of an MP3,
// else ID3v1 in its last 128 bytes; Vorbis comments of Ogg files.
#pragma once

#include "raw/meta/CarvedBytes.h"
#include "raw/meta/CarvedMetadata.h"

namespace qm::raw {

bool ReadId3Metadata(CarvedBytes& bytes, CarvedMetadata* out);
bool ReadVorbisCommentMetadata(CarvedBytes& bytes, CarvedMetadata* out);

}  // namespace qm::raw
