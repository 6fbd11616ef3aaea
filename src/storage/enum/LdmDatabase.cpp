/*
 * Parses an LDM database area into records and links them. Read loads up to 2048 sectors from the
 * header's database start. Parse scans them in 128-byte VBLK blocks, puts together records split
 * over several blocks, and decodes each with ParseRecord. Link then turns ids into indices, which
 * IsValidVolume checks before BuildVolume-style callers index with them.
 */
#include "storage/enum/LdmDatabase.h"

#include <algorithm>
#include <cstring>

#include "storage/enum/LdmFieldReader.h"

namespace {

// A first fragment carries 128 - 24 = 104 data bytes, and a continuation carries 128 - 16 = 112.
constexpr size_t kBlockSize = 128;
constexpr size_t kRecordHeader = 24;    // VBLK header and record header before the data
constexpr size_t kFirstFragmentData = kBlockSize - kRecordHeader;
constexpr size_t kContinuationHeader = 16;
constexpr size_t kContinuationData = kBlockSize - kContinuationHeader;
constexpr uint64_t kDatabaseSectors = 2048;

enum RecordType : uint8_t {
  RECORD_COMPONENT = 0x32,
  RECORD_PARTITION = 0x33,
  RECORD_DISK = 0x34,
  RECORD_DISK_RAW_GUID = 0x44,
  RECORD_VOLUME = 0x51,
};

constexpr uint8_t kComponentHasStripe = 0x10;
constexpr uint8_t kVolumeHasHint = 0x02;

struct Fragment {
  uint32_t group;
  uint16_t number;
  ByteSpan block;
};

struct PendingRecord {
  uint32_t group;
  uint16_t count;
  uint8_t type;
  uint8_t flags;
  uint32_t length;
  std::vector<uint8_t> data;  // length bytes
};

}  // namespace

bool LdmDatabase::Read(IStorageDev* disk, const LdmPrivateHeader& header) {
  const uint64_t size = disk->GetSectorCount();
  // More than two sectors must lie past the start, and the read ends two sectors before the disk's
  // end: a disk of 10000 sectors with start 9000 reads min(2048, 998) = 998 sectors.
  if (header.databaseStart >= size || size - header.databaseStart <= 2) return false;
  const uint64_t sectors = std::min<uint64_t>(kDatabaseSectors, size - header.databaseStart - 2);
  std::vector<uint8_t> area(sectors * 512);
  if (!disk->ReadSectors(area.data(), header.databaseStart, sectors)) return false;
  Parse(ByteSpan(area.data(), area.size()));
  return true;
}

void LdmDatabase::Parse(ByteSpan area) {
  std::vector<PendingRecord> firsts;
  std::vector<Fragment> continuations;
  // A trailing partial block is ignored.
  for (size_t at = 0; at + kBlockSize <= area.size(); at += kBlockSize) {
    ByteSpan block = area.Slice(at, kBlockSize);
    if (!block.Equals(0, "VBLK", 4)) continue;
    const uint32_t group = block.Be32At(8);
    const uint16_t number = block.Be16At(12);
    const uint16_t count = block.Be16At(14);
    // Blocks whose group or count is zero are ignored.
    if (group == 0 || count == 0) continue;
    if (number == 0) {
      const uint32_t length = block.Be32At(20);
      // A record longer than its fragments can carry never completes; this
      // also bounds what a damaged length can make us allocate.
      const uint64_t capacity = kFirstFragmentData + uint64_t{count - 1u} * kContinuationData;
      // With count 3, the most a record can carry is 104 + 2 * 112 = 328 bytes.
      if (length > capacity || length > area.size()) continue;
      PendingRecord r{group, count, block.U8At(19), block.U8At(18), length, std::vector<uint8_t>(length, 0)};
      // An empty record has no storage to copy into (its data() may be null).
      if (length > 0) {
        std::memcpy(r.data.data(), block.data() + kRecordHeader, std::min<size_t>(length, kFirstFragmentData));
      }
      firsts.push_back(std::move(r));
    } else if (count > 1) {
      continuations.push_back({group, number, block});
    }
  }

  for (PendingRecord& r : firsts) {
    // Continuations are searched in area order and must come as 1, 2, ... in that order, so a
    // fragment placed before its predecessor is passed over. The last fragment copies only the
    // bytes still needed.
    if (r.count > 1 && r.length > kFirstFragmentData) {
      size_t filled = kFirstFragmentData;
      uint16_t expected = 1;
      for (const Fragment& f : continuations) {
        if (filled >= r.length) break;
        if (f.group != r.group || f.number != expected) continue;
        const size_t take = std::min(kContinuationData, r.length - filled);
        std::memcpy(r.data.data() + filled, f.block.data() + kContinuationHeader, take);
        filled += take;
        ++expected;
      }
      // The record is dropped when it is short of data, or when its data was filled before all
      // count fragments were used: count 3 with a length that fits after fragment 1 leaves
      // expected at 2.
      if (filled < r.length || expected != r.count) continue;
    } else if (r.length > kFirstFragmentData) {
      continue;  // claims more data than its only block holds
    }
    ParseRecord(r.type, r.flags, ByteSpan(r.data.data(), r.data.size()));
  }
  Link();
}

void LdmDatabase::ParseRecord(uint8_t type, uint8_t flags, ByteSpan data) {
  // Fields are consumed in sequence, and skipped or unused fields still move the reader, so
  // removing one read would shift every later field.
  LdmFieldReader f(data);
  switch (type) {
    case RECORD_COMPONENT: {
      LdmComponent c;
      c.id = f.Number();
      c.name = f.Text();
      f.Text();  // state
      c.type = f.Byte();
      f.Skip(4);
      c.partitionCount = f.Number();
      f.Skip(16);
      c.volumeId = f.Number();
      // The stripe fields are read only when flags equal this exact value.
      if (flags == kComponentHasStripe) {
        f.Skip(1);
        c.stripeSize = f.Number();
        c.columns = f.Number();
      }
      components.push_back(std::move(c));
      break;
    }
    case RECORD_PARTITION: {
      LdmPartition p;
      p.id = f.Number();
      p.name = f.Text();
      f.Skip(12);
      p.start = f.Fixed64();
      p.volumeOffset = f.Fixed64();
      p.size = f.Number();
      p.componentId = f.Number();
      p.diskId = f.Number();
      if (flags == 0x08 || flags == 0x48) p.column = static_cast<uint32_t>(f.Number());
      partitions.push_back(std::move(p));
      break;
    }
    case RECORD_DISK: {
      LdmDisk d;
      d.id = f.Number();
      d.name = f.Text();
      d.guidText = f.Text();
      disks.push_back(std::move(d));
      break;
    }
    case RECORD_DISK_RAW_GUID: {
      LdmDisk d;
      d.id = f.Number();
      d.name = f.Text();
      d.hasRawGuid = true;
      // The raw GUID bytes go straight into the array, with no text form.
      f.Bytes(d.rawGuid.data(), d.rawGuid.size());
      disks.push_back(std::move(d));
      break;
    }
    case RECORD_VOLUME: {
      LdmVolume v;
      v.id = f.Number();
      v.name = f.Text();
      v.typeName = f.Text();
      f.Skip(1);
      f.Skip(14);  // state
      v.volumeType = f.Byte();
      f.Skip(1);
      f.Byte();
      f.Skip(3);
      f.Byte();
      v.componentCount = f.Number();
      f.Skip(16);
      v.size = f.Number();
      f.Skip(4);
      v.partitionType = f.Byte();
      f.Bytes(v.guid.data(), v.guid.size());
      if (flags == kVolumeHasHint) f.Text();
      volumes.push_back(std::move(v));
      break;
    }
    // Records of other types are ignored.
    default:
      break;
  }
}

void LdmDatabase::Link() {
  // Each component joins the first volume whose id equals its volumeId; a component with no such
  // volume belongs to none.
  for (size_t c = 0; c < components.size(); ++c) {
    for (LdmVolume& v : volumes) {
      if (v.id == components[c].volumeId) {
        v.components.push_back(c);
        break;
      }
    }
  }
  for (size_t p = 0; p < partitions.size(); ++p) {
    for (LdmComponent& c : components) {
      if (c.id == partitions[p].componentId) {
        c.partitions.push_back(p);
        break;
      }
    }
    // A partition takes the index of the first disk record with its diskId; with no match, its
    // disk field keeps its earlier value.
    for (size_t d = 0; d < disks.size(); ++d) {
      if (disks[d].id == partitions[p].diskId) {
        partitions[p].disk = static_cast<int>(d);
        break;
      }
    }
  }
}

// Accepts only generic and RAID5 volumes that have at least one component. Each component must
// have a type from LDM_STRIPED to LDM_RAID5_COMPONENT and at least one partition, and every
// partition must carry a disk index, which BuildVolume relies on when it indexes db.disks.
bool LdmDatabase::IsValidVolume(const LdmVolume& volume) const {
  if (volume.volumeType != LDM_VOLUME_GENERIC && volume.volumeType != LDM_VOLUME_RAID5) return false;
  if (volume.components.empty()) return false;
  for (size_t c : volume.components) {
    const LdmComponent& component = components[c];
    if (component.type < LDM_STRIPED || component.type > LDM_RAID5_COMPONENT) return false;
    if (component.partitions.empty()) return false;
    for (size_t p : component.partitions) {
      if (partitions[p].disk < 0) return false;
    }
  }
  return true;
}
