// Turns a disk's partition table into partition records: a file system at
// sector 0 with no table, the MBR with its chain of extended boot records,
// or the GUID partition table behind a protective MBR. Dynamic disks give
// nothing here (their volumes come from the LDM database).
#pragma once

#include <vector>

#include "partition/PartitionRecord.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

class CPartitionTableAnalyze {
public:
  virtual ~CPartitionTableAnalyze() = default;
};

// Appends the disk's partitions to records and returns how many records the
// list holds. Each record gets a window on disk, which must outlive it.
int AnalysePartitionTable(IStorageDev* disk, std::vector<PartitionRecord>& records);

// Sector 0 has an entry of type 0x42 (no signature test).
bool IsDynamicDisk(IStorageDev* disk);
// Sector 0 carries the signature and its first entry has type 0xEE.
bool HasProtectiveMbr(IStorageDev* disk);
