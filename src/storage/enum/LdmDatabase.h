// The LDM database of one dynamic disk: its VBLK records (reassembled from
// their 128-byte fragments) parsed into components, partitions, disks and
// volumes, and linked by their ids. Every disk of a disk group holds the
// whole group's database.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/IStorageDev.h"
#include "storage/enum/LdmPrivateHeader.h"

enum LdmComponentType : uint8_t { LDM_STRIPED = 1, LDM_CONCATENATED = 2, LDM_RAID5_COMPONENT = 3 };
enum LdmVolumeType : uint8_t { LDM_VOLUME_GENERIC = 3, LDM_VOLUME_RAID5 = 4 };

struct LdmPartition {
  uint64_t id = 0;
  std::string name;
  uint64_t start = 0;  // on the logical disk
  uint64_t volumeOffset = 0;
  uint64_t size = 0;
  uint64_t componentId = 0;
  uint64_t diskId = 0;
  uint32_t column = 0;
  int disk = -1;  // index into LdmDatabase::disks, -1 when unlinked
};

struct LdmComponent {
  uint64_t id = 0;
  std::string name;
  uint8_t type = 0;
  uint64_t partitionCount = 0;
  uint64_t volumeId = 0;
  uint64_t stripeSize = 0;
  uint64_t columns = 0;
  std::vector<size_t> partitions;  // indexes into LdmDatabase::partitions
};

struct LdmDisk {
  uint64_t id = 0;
  std::string name;
  std::string guidText;  // type 0x34 records
  bool hasRawGuid = false;  // type 0x44 records carry 16 bytes instead
  std::array<uint8_t, 16> rawGuid{};
};

struct LdmVolume {
  uint64_t id = 0;
  std::string name;
  std::string typeName;
  uint8_t volumeType = 0;
  uint64_t componentCount = 0;
  uint64_t size = 0;
  uint8_t partitionType = 0;
  std::array<uint8_t, 16> guid{};
  std::vector<size_t> components;  // indexes into LdmDatabase::components
};

struct LdmDatabase {
  std::vector<LdmComponent> components;
  std::vector<LdmPartition> partitions;
  std::vector<LdmDisk> disks;
  std::vector<LdmVolume> volumes;

  // Reads the database the header points to; false when it cannot be read.
  bool Read(IStorageDev* disk, const LdmPrivateHeader& header);
  // Builds the database from the raw bytes of its area (whole 128-byte
  // blocks), then links the records.
  void Parse(ByteSpan area);
  // Type 3 or 4, at least one component, every component of a known type
  // with at least one partition, every partition on a known disk.
  bool IsValidVolume(const LdmVolume& volume) const;

private:
  void ParseRecord(uint8_t type, uint8_t flags, ByteSpan data);
  void Link();
};
