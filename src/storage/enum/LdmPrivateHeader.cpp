/*
 * Finds and parses a dynamic disk's private header. It tries a list of sectors and keeps the first
 * one that carries the signature and is long enough. Text fields are copied from fixed-size slots
 * up to their first zero byte.
 */
#include "storage/enum/LdmPrivateHeader.h"

#include <array>

namespace {

std::string FixedText(ByteSpan sector, size_t offset, size_t length) {
  ByteSpan field = sector.Slice(offset, length);
  std::string text;
  // Stops at the first zero byte or at the end of the slot, so a full slot yields text with no
  // terminator.
  for (size_t i = 0; i < field.size() && field.data()[i] != 0; ++i) text.push_back(static_cast<char>(field.data()[i]));
  return text;
}

}  // namespace

bool ParseLdmPrivateHeader(ByteSpan sector, LdmPrivateHeader* out) {
  if (!sector.Equals(0, "PRIVHEAD", 8) || !sector.Has(0, 512)) return false;
  out->diskId = FixedText(sector, 48, 64);
  out->diskGroupName = FixedText(sector, 240, 32);
  sector.Be64(283, &out->logicalDiskStart);
  sector.Be64(299, &out->databaseStart);
  return true;
}

bool ReadLdmPrivateHeader(IStorageDev* disk, LdmPrivateHeader* out) {
  const uint64_t size = disk->GetSectorCount();
  std::array<uint8_t, 512> buf{};
  // A disk that reports no sectors has no last sector; UINT64_MAX marks that place so the loop
  // skips it.
  const uint64_t places[] = {size > 0 ? size - 1 : UINT64_MAX, 6, 2081};
  for (uint64_t sector : places) {
    if (sector == UINT64_MAX || !disk->ReadSectors(buf.data(), sector, 1)) continue;
    if (ParseLdmPrivateHeader(ByteSpan(buf.data(), buf.size()), out)) return true;
  }
  return false;
}
