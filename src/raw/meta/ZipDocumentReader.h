// The title and author of an Office (docProps/core.xml) or OpenDocument
// (meta.xml) file, from its central directory at the end and the one entry
// it names, inflated with zlib to a bounded size.
#pragma once

#include "raw/meta/CarvedBytes.h"
#include "raw/meta/CarvedMetadata.h"

namespace qm::raw {

bool ReadZipDocumentMetadata(CarvedBytes& bytes, CarvedMetadata* out);

}  // namespace qm::raw
