/*
 * Keeps carved-file records in a map keyed by start sector, so lookups by sector are ordered and
 * unique.
 */
#include "fs/RawFileInfo.h"

bool CRawFileSet::Insert(std::unique_ptr<CRawFileInfo> record) {
  uint64_t key = record->startSector;
  return records_.emplace(key, std::move(record)).second;
}

const CRawFileInfo* CRawFileSet::Find(uint64_t startSector) const {
  auto it = records_.find(startSector);
  return it == records_.end() ? nullptr : it->second.get();
}
