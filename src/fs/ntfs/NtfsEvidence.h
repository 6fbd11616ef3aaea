// What the NTFS engine remembers of the structures it saw during a sweep.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/DataRunList.h"

// Evidence flags of a found NTFS volume: how its first sector was inferred.
enum NtfsEvidenceFlag : uint32_t {
  NTFS_EVIDENCE_BOOT_SECTOR = 0x01,      // a boot sector taken as the first sector
  NTFS_EVIDENCE_BOOT_COPY = 0x02,        // a boot sector taken as the copy in the last sector
  NTFS_EVIDENCE_MFT_AND_MIRROR = 0x04,   // the mirror, with the master table where it says
  NTFS_EVIDENCE_MFT = 0x08,              // a run of records starting "$MFT"
  NTFS_EVIDENCE_MIRROR_ONLY = 0x10,      // a run taken as the mirror, unconfirmed
  NTFS_EVIDENCE_INDEX_BLOCK = 0x20,      // an index block of a known folder
  NTFS_EVIDENCE_RESTART_FIRST = 0x40,    // a $LogFile restart page as its first page
  NTFS_EVIDENCE_RESTART_SECOND = 0x80,   // a $LogFile restart page as its second page
};

// Where FILE records lie: records at firstSector + 2 * i for i < count.
struct FileRecordRun {
  uint64_t firstSector = 0;
  uint64_t count = 0;
};

// A record named "$MFT" with the runs of the master table it describes.
struct MftRecordEvidence {
  uint64_t sector = 0;
  std::vector<DataRun> runs;
  uint32_t clusterSize = 0;  // sectors, guessed from the runs; 0 when unknown
};

// A system file's record ($LogFile, $AttrDef, $UpCase) with its data runs.
struct SystemFileEvidence {
  uint64_t sector = 0;
  std::vector<DataRun> runs;
  uint32_t clusterSize = 0;
};

struct IndexBlockEvidence {
  uint64_t sector = 0;
  uint64_t owner = 0;
  uint64_t vcn = 0;
};

struct IndexedFolderEvidence {
  uint64_t recordNumber = 0;
  uint64_t sector = 0;
  std::vector<DataRun> indexRuns;
  uint32_t clusterSize = 0;
  uint64_t lsn = 0;
};

namespace qm::ntfs {

// A file whose name gives a carvable type, with the cluster its data
// starts at (counted from the volume's first sector).
struct FileEntryEvidence {
  uint16_t fileType = 0;
  uint64_t firstCluster = 0;
  uint64_t sector = 0;
};

}  // namespace qm::ntfs

// A sector whose contents equal one piece of a known system file: index
// is the piece (the sector's place in that file) it equals.
struct ContentSectorEvidence {
  uint64_t sector = 0;
  uint32_t index = 0;
};

// Every keeper stops taking items here.
constexpr size_t kEvidenceCap = 500000;
