/*
 * Maps between absolute sectors, the master table's own sector index and record numbers, going
 * through the table's runs, a volume start and the sectors per cluster.
 */
#include "fs/ntfs/MftPosition.h"

#include "fs/ntfs/FileRecord.h"
#include "fs/ntfs/RunList.h"

bool MftPosition::IndexOf(uint64_t sector, uint64_t* index) const {
  if (spc_ == 0 || sector < start_) return false;
  const uint64_t cluster = (sector - start_) / spc_;
  uint64_t vcn = 0;
  for (const DataRun& r : runs_) {
    // vcn counts the table clusters that come before each run. Example: start 2048, 8 sectors per
    // cluster, runs (100,10) and (500,5): sector 6059 is cluster 501, so its index is (10+1)*8+3 =
    // 91.
    if (r.start != kSparseRunStart && cluster >= r.start && cluster - r.start < r.count) {
      *index = (vcn + (cluster - r.start)) * spc_ + (sector - start_) % spc_;
      return true;
    }
    vcn += r.count;
  }
  return false;
}

bool MftPosition::NumberOf(uint64_t sector, uint64_t* number) const {
  uint64_t index = 0;
  if (!IndexOf(sector, &index) || index % kFileRecordSectors != 0) return false;
  *number = index / kFileRecordSectors;
  return true;
}

bool MftPosition::SectorOf(uint64_t number, uint64_t* sector) const {
  if (spc_ == 0 || number > (UINT64_MAX / kFileRecordSectors)) return false;
  const uint64_t index = number * kFileRecordSectors;
  uint64_t lcn = 0;
  if (!MapVcn(runs_, index / spc_, &lcn)) return false;
  *sector = start_ + lcn * spc_ + index % spc_;
  return true;
}
