// The private header ("PRIVHEAD") that every dynamic disk carries: the
// disk's id, its disk group, where its logical disk and its LDM database
// begin. Numbers in it are big-endian.
#pragma once

#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

struct LdmPrivateHeader {
  std::string diskId;  // GUID text
  std::string diskGroupName;
  uint64_t logicalDiskStart = 0;
  uint64_t databaseStart = 0;
};

// Parses one 512-byte sector; false when it is not a private header.
bool ParseLdmPrivateHeader(ByteSpan sector, LdmPrivateHeader* out);

// Looks in the disk's last sector, then sector 6 (MBR disks), then 2081.
bool ReadLdmPrivateHeader(IStorageDev* disk, LdmPrivateHeader* out);
