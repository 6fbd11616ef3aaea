// Fills a disk's description from sysfs and stores its bus type in the
// disk. Bus types follow Windows' STORAGE_BUS_TYPE numbering:
//   USB mass storage (card readers, sticks)  7  USB
//   SATA link (ata_link with a link speed)  11  SATA
//   parallel ATA (no link speed)              3  ATA
//   other SCSI hosts                          1  SCSI;  SAS end devices 10
//   mmcblk: SD or SDIO card 12 SD, eMMC or MMC card 13 MMC
//   NVMe namespaces                          17  NVMe
//   virtio block devices, other virtual      14  Virtual
//   loop devices over an image file          15  File-backed virtual
// The bus is read from where the disk hangs in /sys/devices; USB wins over
// anything below it (a USB-to-SATA bridge is a USB device to the user).
#pragma once

#include "storage/DiskDev.h"
#include "storage/enum/DiskDescription.h"
#include "storage/enum/SysfsView.h"

// The kernel's name of a disk node ("sdb" for "/dev/sdb").
std::string KernelName(const CDiskDev& disk);

// False when sysfs knows nothing of the disk; *out is cleared first.
bool QueryDiskDescription(CDiskDev& disk, DiskDescription* out, const SysfsView& system);
