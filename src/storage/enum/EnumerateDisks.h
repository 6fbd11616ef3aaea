// Lists the usable physical disks from <sys>/block: SCSI/SATA/USB (sd*),
// SD and MMC (mmcblk*), NVMe (nvme*n*), virtio (vd*), loop devices over an
// image and other whole disks; fixed or removable media with a medium,
// below 2 TiB. Disks are numbered 0..31 in a stable order: by family (sd,
// hd, vd, xvd, nvme, mmcblk, others, loop), then as the kernel counts.
#pragma once

#include <string>
#include <vector>

#include "storage/enum/DiskList.h"
#include "storage/enum/SysfsView.h"

constexpr int kMaxDisks = 32;
constexpr int kMediaRemovable = 11;
constexpr int kMediaFixed = 12;

// The candidate names of <sys>/block in disk-number order.
std::vector<std::string> DiskCandidates(const SysfsView& system);

// Appends the usable disks to disks (expected empty).
void EnumerateDisks(DiskList& disks, const SysfsView& system);
