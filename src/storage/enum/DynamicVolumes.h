// Finds the volumes of every dynamic disk in the disk list from their LDM
// databases; a volume met in several members' databases is listed once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileSystemTypes.h"
#include "storage/enum/DiskList.h"
#include "storage/enum/DynamicDevice.h"
#include "storage/enum/SysfsView.h"

struct DynamicVolumeRecord {
  uint64_t sizeSectors = 0;
  std::wstring typeName;
  int fileSystemType = FS_UNKNOWN;
  std::wstring label;
  std::string mountPoint;  // empty when not mounted
  std::unique_ptr<IDynamicDevice> device;
};

// Appends one record per volume to out and returns how many it holds. With
// a system view, mounted volumes get their mount points: the device-mapper
// device "ldm_vol_<group>_<volume>" (as ldmtool names it), or the kernel's
// partition node of a one-extent volume.
int FindDynamicVolumes(const DiskList& disks, std::vector<DynamicVolumeRecord>& out,
                       const SysfsView* system = nullptr);

// A disk counts as dynamic when its GPT entry 0 is named "LDM metadata
// partition" or an MBR entry has type 0x42.
bool IsDynamicMemberDisk(IStorageDev* disk);

// Whether a disk record's GUID names the disk whose private header has the
// GUID text headerDiskId.
struct LdmDisk;
bool LdmDiskMatches(const LdmDisk& record, const std::string& headerDiskId);
