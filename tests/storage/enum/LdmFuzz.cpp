// Fuzz target: the input as the start of an LDM database area (VBLK
// records, fragments, the links between them) and as a private header.
#include <cstdint>

#include "storage/enum/LdmDatabase.h"
#include "storage/enum/LdmPrivateHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteSpan bytes(data, size);
  LdmPrivateHeader header;
  ParseLdmPrivateHeader(bytes, &header);
  LdmDatabase db;
  db.Parse(bytes);
  for (const LdmVolume& v : db.volumes) db.IsValidVolume(v);
  return 0;
}
