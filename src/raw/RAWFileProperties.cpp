#include "raw/RAWFileProperties.h"

#include "storage/IStorageDev.h"

void CRAWFileProperties::SetFromRawInfo(const CRawFileInfo& info) {
  size_ = info.size;
  auto runs = std::make_unique<CRAWDataRunList>();
  runs->AddRun(info.startSector, info.size / kSectorSize + (info.size % kSectorSize ? 1 : 0));
  runs_ = std::move(runs);
  // A size that had to be cut: the copy is known to be incomplete.
  if (info.cut) state_ |= STATE_DAMAGED;
}

void CRAWFileProperties::SetPieces(uint64_t size, const DataRun& first, const DataRun& second) {
  size_ = size;
  auto runs = std::make_unique<CRAWDataRunList>();
  runs->AddRun(first);
  runs->AddRun(second);
  runs_ = std::move(runs);
}
