// Arbitrary bytes as a carved file of every type a metadata reader knows,
// and the name made from whatever they give.
#include <cstddef>
#include <cstdint>

#include "fs/FileTypeCode.h"
#include "raw/meta/CarvedBytes.h"
#include "raw/meta/MetadataName.h"
#include "raw/meta/ReadCarvedMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  using namespace qm::raw;
  for (int32_t type : {qm::FILE_TYPE_JPG, qm::FILE_TYPE_TIF, qm::FILE_TYPE_HEIC, qm::FILE_TYPE_MOV, qm::FILE_TYPE_DOCX,
                       qm::FILE_TYPE_PDF, qm::FILE_TYPE_MP3, qm::FILE_TYPE_OGG}) {
    CarvedBytes bytes(ByteSpan(data, size));
    CarvedMetadata metadata;
    ReadCarvedMetadata(type, bytes, &metadata);
    NameFromMetadata(metadata, KindOfType(type), L"EXT");
  }
  return 0;
}
