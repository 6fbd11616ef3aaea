// What the hardware says about a disk: vendor, product, revision, serial
// number and bus, and the one-line description the device list shows.
#pragma once

#include <cstdint>
#include <string>

// Bus types use the numbering of Windows' STORAGE_BUS_TYPE, which the rest
// of the product keys on.
enum BusType : uint32_t {
  BUS_UNKNOWN = 0,
  BUS_SCSI = 1,
  BUS_ATAPI = 2,
  BUS_ATA = 3,
  BUS_1394 = 4,
  BUS_SSA = 5,
  BUS_FIBRE = 6,
  BUS_USB = 7,
  BUS_RAID = 8,
  BUS_ISCSI = 9,
  BUS_SAS = 10,
  BUS_SATA = 11,
  BUS_SD = 12,
  BUS_MMC = 13,
  BUS_VIRTUAL = 14,
  BUS_FILE_BACKED_VIRTUAL = 15,
  BUS_NVME = 17,
};

struct DiskDescription {
  uint32_t busType = BUS_UNKNOWN;
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;
  std::string busText;
};

// "SCSI Disk Device", "ATAPI Bus", "ATA Bus", "1394 Disk Device", "SSA Disk
// Device", "FIBER Disk Device", "USB Device", "RAID Disk Device" for bus
// types 1 to 8; "" for the others.
const char* BusTypeText(uint32_t busType);

// A hardware text as the description shows it: leading blanks skipped, cut
// after the first of two blanks in a row, trailing blanks dropped.
std::string CleanHardwareText(const std::string& raw);

// Vendor, product and bus text joined by single blanks; a vendor beginning
// with "(" counts as none, and the bus text is left out on ATA. At most 49
// characters.
std::string DescriptionText(const DiskDescription& d);

// Vendor and product joined by a blank (the product alone without a
// vendor): the model a saved scan remembers of its disk.
std::string ModelText(const DiskDescription& d);
