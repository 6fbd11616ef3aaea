/*
 * Builds devices for dynamic volumes from the LDM databases kept on member disks.
 * FindDynamicVolumes reads every disk's private header first, then walks each disk's database and
 * hands each valid volume to BuildVolume. BuildVolume gathers the component extents, finds the
 * member disks through the headers, picks the volume kind and works out the size. A device that
 * matches a volume already listed is dropped. With a system view, each new device gets a mount
 * point from its device-mapper name or from its single partition.
 */
#include "storage/enum/DynamicVolumes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "partition/IdentifyFileSystem.h"
#include "partition/PartitionTableAnalyze.h"
#include "storage/ByteSpan.h"
#include "storage/enum/LdmDatabase.h"
#include "storage/enum/MirrorVolumeDevice.h"
#include "storage/enum/Raid5VolumeDevice.h"
#include "storage/enum/SimpleVolumeDevice.h"
#include "storage/enum/SpannedVolumeDevice.h"
#include "storage/enum/StripedVolumeDevice.h"

namespace {

using Headers = std::vector<std::optional<LdmPrivateHeader>>;

// Any character that is not a hex digit gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 16 bytes of GUID text in the order its digits are written.
bool GuidTextBytes(const std::string& text, std::array<uint8_t, 16>* out) {
  // Dashes are skipped wherever they stand, and every other character must start a pair of hex
  // digits, so "0a-1b..." packs 0x0a then 0x1b in text order. An odd digit, a non-hex character,
  // or more or fewer than 16 pairs fails.
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') continue;
    const int hi = HexDigit(text[i]);
    const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0 || n == 16) return false;
    (*out)[n++] = static_cast<uint8_t>(hi * 16 + lo);
    ++i;
  }
  return n == 16;
}

std::string RawGuidText(const std::array<uint8_t, 16>& g) {
  // Thirty-two hex digits, four dashes and the terminator fill the 37 bytes. The bytes print in
  // array order, grouped 4-2-2-2-6, so GuidTextBytes on the result gives back the same array.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[0], g[1],
                g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return text;
}

// Texts of different lengths are unequal at once; otherwise each byte is compared after
// std::tolower.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// One component's partitions as extents, members found by their private
// headers, sorted by volume offset and then column.
std::vector<VolumeExtent> ComponentExtents(const LdmDatabase& db, const LdmComponent& component,
                                           const DiskList& disks, const Headers& headers) {
  // An extent's disk stays null unless some disk's header matches its disk record, so a missing
  // member still appears, with no disk. When a header matches, part.start, which counts from that
  // header's logicalDiskStart, becomes an absolute sector on the disk.
  std::vector<VolumeExtent> extents;
  for (size_t p : component.partitions) {
    const LdmPartition& part = db.partitions[p];
    const LdmDisk& record = db.disks[static_cast<size_t>(part.disk)];
    VolumeExtent e;
    e.column = part.column;
    e.diskGuid = record.hasRawGuid ? RawGuidText(record.rawGuid) : record.guidText;
    e.volumeOffset = part.volumeOffset;
    e.length = part.size;
    for (size_t d = 0; d < disks.size(); ++d) {
      if (headers[d] && LdmDiskMatches(record, headers[d]->diskId)) {
        e.disk = disks[d].get();
        e.diskStart = part.start + headers[d]->logicalDiskStart;
        break;
      }
    }
    extents.push_back(std::move(e));
  }
  // Stable, so extents with equal offset and column keep partition order.
  std::stable_sort(extents.begin(), extents.end(), [](const VolumeExtent& a, const VolumeExtent& b) {
    return a.volumeOffset != b.volumeOffset ? a.volumeOffset < b.volumeOffset : a.column < b.column;
  });
  return extents;
}

// Counts the extents whose member disk was found.
size_t PresentMembers(const std::vector<VolumeExtent>& extents) {
  return static_cast<size_t>(std::count_if(extents.begin(), extents.end(), [](const VolumeExtent& e) { return e.disk; }));
}

uint64_t SumOfLengths(const std::vector<VolumeExtent>& extents) {
  uint64_t sum = 0;
  for (const VolumeExtent& e : extents) sum += e.length;
  return sum;
}

// A simple, spanned or striped device over one component, or null when too
// few of its members are present. A plex of a mirror carries the mirror's kind.
std::unique_ptr<CDynamicVolumeDevice> BuildLinearOrStriped(uint8_t componentType, VolumeInfo info,
                                                           std::vector<VolumeExtent> extents, bool plex) {
  // A striped component needs at least one present member. A single-extent concatenated component
  // needs that extent present. A spanned one needs one present member out of two or more. Any
  // other component type gives null.
  const size_t present = PresentMembers(extents);
  if (componentType == LDM_STRIPED) {
    if (present == 0) return nullptr;
    return std::make_unique<CStripedVolumeDevice>(std::move(info), std::move(extents),
                                                  plex ? DYNAMIC_MIRROR : DYNAMIC_STRIPED);
  }
  if (componentType != LDM_CONCATENATED) return nullptr;
  if (extents.size() < 2) {
    if (present != 1) return nullptr;
    return std::make_unique<CSimpleVolumeDevice>(std::move(info), std::move(extents),
                                                 plex ? DYNAMIC_MIRROR : DYNAMIC_SIMPLE);
  }
  if (present == 0) return nullptr;
  return std::make_unique<CSpannedVolumeDevice>(std::move(info), std::move(extents),
                                                plex ? DYNAMIC_MIRROR : DYNAMIC_SPANNED);
}

std::unique_ptr<CDynamicVolumeDevice> BuildVolume(const LdmDatabase& db, const LdmVolume& volume,
                                                  const LdmPrivateHeader& header, const DiskList& disks,
                                                  const Headers& headers) {
  // IsValidVolume has made sure components[0] exists and that every partition has a disk index.
  const LdmComponent& primary = db.components[volume.components[0]];
  std::vector<VolumeExtent> firstExtents = ComponentExtents(db, primary, disks, headers);
  std::vector<VolumeExtent> secondExtents;
  const LdmComponent* second = nullptr;
  if (volume.components.size() > 1) {
    second = &db.components[volume.components[1]];
    secondExtents = ComponentExtents(db, *second, disks, headers);
  }
  // Both plexes' extents are merged by volume offset and then column, so a mirror's extent list
  // interleaves its two plexes.
  std::vector<VolumeExtent> all = firstExtents;
  all.insert(all.end(), secondExtents.begin(), secondExtents.end());
  std::stable_sort(all.begin(), all.end(), [](const VolumeExtent& a, const VolumeExtent& b) {
    return a.volumeOffset != b.volumeOffset ? a.volumeOffset < b.volumeOffset : a.column < b.column;
  });

  VolumeInfo info;
  info.diskGroupName = header.diskGroupName;
  info.volumeName = volume.name;
  // The type from the partition type is replaced by the file system found at the start of the
  // first extent, but only when that member is present and the found type is no greater than
  // FS_NTFS.
  info.fileSystemType = FileSystemFromPartitionType(volume.partitionType);
  FsIdentification found;
  const bool recognised = !all.empty() && all[0].disk && IdentifyFileSystem(&found, all[0].disk, all[0].diskStart) &&
                          (found.fileSystemType <= FS_NTFS);
  if (recognised) info.fileSystemType = found.fileSystemType;

  // A generic volume with a single RAID5 component counts as RAID5, and a generic volume with two
  // components counts as a mirror.
  const bool raid5 = volume.volumeType == LDM_VOLUME_RAID5 ||
                     (volume.volumeType == LDM_VOLUME_GENERIC && !second && primary.type == LDM_RAID5_COMPONENT);
  const bool mirror = volume.volumeType == LDM_VOLUME_GENERIC && second;
  std::unique_ptr<CDynamicVolumeDevice> device;
  // Every member holds one plex of a mirror, so the volume is as large as
  // its first plex, not the sum of both.
  uint64_t extentSize = SumOfLengths(mirror ? firstExtents : all);
  if (mirror) {
    VolumeInfo plexInfo = info;
    plexInfo.sizeSectors = SumOfLengths(firstExtents);
    auto firstPlex = BuildLinearOrStriped(primary.type, plexInfo, firstExtents, true);
    plexInfo.sizeSectors = SumOfLengths(secondExtents);
    auto secondPlex = BuildLinearOrStriped(second->type, plexInfo, secondExtents, true);
    // A mirror is still built when one plex cannot be; only when neither plex can be built is the
    // volume dropped.
    if (!firstPlex && !secondPlex) return nullptr;
    device = std::make_unique<CMirrorVolumeDevice>(info, all, std::move(firstPlex), std::move(secondPlex));
  } else if (raid5) {
    // Needs three or more members with at most one missing; four extents with two present fail,
    // since 2 + 1 < 4. For size, three 1000-sector extents give 3000 * 2 / 3 = 2000, and the
    // 128-bit product keeps the multiply from overflowing.
    if (all.size() < 3 || PresentMembers(all) + 1 < all.size()) return nullptr;
    // One unit in n holds parity.
    extentSize = static_cast<uint64_t>(static_cast<unsigned __int128>(extentSize) * (all.size() - 1) / all.size());
    device = std::make_unique<CRaid5VolumeDevice>(info, all);
  } else if (volume.volumeType == LDM_VOLUME_GENERIC) {
    // Any other volume type leaves device null, and the volume is dropped below.
    device = BuildLinearOrStriped(primary.type, info, all, false);
  }
  if (!device) return nullptr;

  bool complete = true;
  for (const VolumeExtent& e : all) {
    // The volume is incomplete when any member is missing or is smaller than its extent length.
    if (!e.disk || e.disk->GetSectorCount() < e.length) complete = false;
  }
  uint64_t size = extentSize;
  if (!complete && recognised && found.sizeSectors > 0) {
    // With a member missing, the file system on the first one says how
    // large the volume is (NTFS leaves its backup boot sector out).
    size = found.sizeSectors + (found.fileSystemType == FS_NTFS ? 1 : 0);
  }
  device->SetSize(size);
  return device;
}

// Extents without a disk are not checked, so a volume whose members are all absent passes.
bool AllMembersDynamic(IDynamicDevice* device) {
  std::vector<VolumeExtent> extents;
  device->GetExtents(extents);
  for (const VolumeExtent& e : extents) {
    if (e.disk && !IsDynamicMemberDisk(e.disk)) return false;
  }
  return true;
}

// Returns the last path component of the matching disk's path, such as "sdb" from "/dev/sdb", or
// empty when the disk is not in the list.
std::string DiskName(IStorageDev* disk, const DiskList& disks) {
  for (const auto& d : disks) {
    if (d.get() == disk) {
      const std::string& path = d->GetPath();
      const size_t slash = path.rfind('/');
      return slash == std::string::npos ? path : path.substr(slash + 1);
    }
  }
  return {};
}

// A volume with any member that is not dynamic gets no mount point. The partition-node fallback is
// tried only for a one-extent volume whose disk is present, and its mount point counts only when a
// node was also reported.
std::string FindMountPoint(CDynamicVolumeDevice* device, const DiskList& disks, const SysfsView& system) {
  if (!AllMembersDynamic(device)) return {};
  const VolumeInfo& info = device->Info();
  const std::string mapper = system.DeviceMapperNamed("ldm_vol_" + info.diskGroupName + "_" + info.volumeName);
  if (!mapper.empty()) {
    std::string mountPoint = system.MountPointOfBlock(mapper);
    if (!mountPoint.empty()) return mountPoint;
  }
  std::vector<VolumeExtent> extents;
  device->GetExtents(extents);
  if (extents.size() != 1 || !extents[0].disk) return {};
  // The kernel lists the partition of a one-extent volume as a partition node.
  const std::string disk = DiskName(extents[0].disk, disks);
  if (disk.empty()) return {};
  std::string node;
  const std::string mountPoint = system.MountPointAt(disk, extents[0].diskStart, &node);
  return node.empty() ? std::string() : mountPoint;
}

}  // namespace

// With a raw GUID, the header text is parsed into bytes and compared with them; otherwise the two
// texts compare ignoring case, and an empty header id never matches.
bool LdmDiskMatches(const LdmDisk& record, const std::string& headerDiskId) {
  if (!record.hasRawGuid) return !headerDiskId.empty() && SameTextIgnoringCase(record.guidText, headerDiskId);
  std::array<uint8_t, 16> bytes{};
  return GuidTextBytes(headerDiskId, &bytes) && bytes == record.rawGuid;
}

bool IsDynamicMemberDisk(IStorageDev* disk) {
  std::array<uint8_t, 512> sector{};
  // Sector 2 is read, and the 64 bytes at offset 56 are compared with the name written as UTF-16
  // little-endian without its terminator and padded with zeros. When the read fails or the bytes
  // differ, the answer comes from IsDynamicDisk.
  if (disk->ReadSectors(sector.data(), 2, 1)) {
    static const char16_t kName[] = u"LDM metadata partition";
    std::array<uint8_t, 64> expected{};
    for (size_t i = 0; i + 1 < sizeof kName / sizeof kName[0]; ++i) {
      expected[2 * i] = static_cast<uint8_t>(kName[i] & 0xFF);
      expected[2 * i + 1] = static_cast<uint8_t>(kName[i] >> 8);
    }
    if (ByteSpan(sector.data(), sector.size()).Equals(56, expected.data(), expected.size())) return true;
  }
  return IsDynamicDisk(disk);
}

int FindDynamicVolumes(const DiskList& disks, std::vector<DynamicVolumeRecord>& out, const SysfsView* system) {
  // Every header is read before any database, so that a volume in one disk's database can find
  // members on every disk. Disks without a header keep an empty slot, so headers stays
  // index-aligned with disks.
  Headers headers(disks.size());
  for (size_t d = 0; d < disks.size(); ++d) {
    LdmPrivateHeader header;
    if (disks[d] && ReadLdmPrivateHeader(disks[d].get(), &header)) headers[d] = header;
  }
  for (size_t d = 0; d < disks.size(); ++d) {
    if (!headers[d]) continue;
    LdmDatabase db;
    if (!db.Read(disks[d].get(), *headers[d])) continue;
    for (const LdmVolume& volume : db.volumes) {
      if (!db.IsValidVolume(volume)) continue;
      std::unique_ptr<CDynamicVolumeDevice> device = BuildVolume(db, volume, *headers[d], disks, headers);
      if (!device) continue;
      // The same volume appears in each member's database; the first one built is kept, and later
      // builds that IsSameVolume matches are skipped.
      const bool listed = std::any_of(out.begin(), out.end(), [&](const DynamicVolumeRecord& r) {
        return r.device && device->IsSameVolume(r.device.get());
      });
      if (listed) continue;
      if (system) device->SetMountPoint(FindMountPoint(device.get(), disks, *system));
      DynamicVolumeRecord record;
      record.sizeSectors = device->GetSectorCount();
      record.typeName = DynamicTypeName(device->GetVolumeKind());
      record.fileSystemType = device->GetFileSystemType();
      record.mountPoint = device->GetMountPoint();
      FsIdentification id;
      // A file system found at sector 0 of the assembled volume replaces the type and supplies the
      // label.
      if (IdentifyFileSystem(&id, device.get(), 0)) {
        record.fileSystemType = id.fileSystemType;
        record.label = id.label;
      }
      record.device = std::move(device);
      out.push_back(std::move(record));
    }
  }
  // The count includes any records that were already in out before the call.
  return static_cast<int>(out.size());
}
