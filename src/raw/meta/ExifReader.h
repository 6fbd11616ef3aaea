// Capture date, camera model and Canon's file number from Exif: a TIFF
// structure on its own (raw photos, the Exif item of a HEIF file) or inside
// a JPEG picture's APP1 segment.
#pragma once

#include "raw/meta/CarvedBytes.h"
#include "raw/meta/CarvedMetadata.h"
#include "storage/ByteSpan.h"

namespace qm::raw {

// tiff starts with the TIFF header. True when a date or a model was found.
bool ReadTiffMetadata(ByteSpan tiff, CarvedMetadata* out);
// Reads the picture's first 4 KiB, then as far as its Exif segment goes.
bool ReadJpegMetadata(CarvedBytes& bytes, CarvedMetadata* out);
// "YYYY:MM:DD HH:MM:SS" (or with "-" in the date) as a FILETIME; 0 when not
// a valid time.
uint64_t ExifTime(const std::string& text);

}  // namespace qm::raw
