/*
 * Works out a disk's size from an open descriptor, treating a regular file as an image and a block
 * device as a disk. QueryLength gives the byte count. QueryGeometry builds cylinders, heads and
 * sectors from the kernel's answer or from that length, and ReadCapacity sends one SCSI command
 * through SG_IO. MediaType asks sysfs whether the device is removable; every query re-runs fstat.
 */
#include "storage/DeviceNodeQuery.h"

#include <linux/fs.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstring>

#include "storage/BlockSysfs.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint32_t kSynthesizedHeads = 255;
constexpr uint32_t kSynthesizedSectorsPerTrack = 63;

}  // namespace

bool CDeviceNodeQuery::QueryLength(uint64_t* bytes) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    *bytes = (size + kSectorSize - 1) / kSectorSize * kSectorSize;
    return true;
  }
  if (!S_ISBLK(st.st_mode)) return false;
  uint64_t size = 0;
  if (::ioctl(fd_, BLKGETSIZE64, &size) != 0) return false;
  *bytes = size;
  return true;
}

bool CDeviceNodeQuery::QueryGeometry(DiskGeometry* out) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return false;
  uint64_t bytes = 0;
  const bool haveLength = QueryLength(&bytes);
  if (haveLength && bytes == 0) return false;  // no medium
  // When the length is unknown, sectors stays 0 and only the kernel's own cylinder count can be
  // used below.
  const uint64_t sectors = bytes / kSectorSize;

  DiskGeometry g;
  struct hd_geometry hd {};
  if (S_ISBLK(st.st_mode) && ::ioctl(fd_, HDIO_GETGEO, &hd) == 0 && hd.heads != 0 && hd.sectors != 0) {
    g.tracksPerCylinder = hd.heads;
    g.sectorsPerTrack = hd.sectors;
    // The kernel's cylinder field has 16 bits and wraps on big disks; the
    // length gives the true count.
    const uint64_t cylinder = static_cast<uint64_t>(hd.heads) * hd.sectors;
    g.cylinders = haveLength ? sectors / cylinder : hd.cylinders;
  } else {
    if (!haveLength) return false;
    g.tracksPerCylinder = kSynthesizedHeads;
    g.sectorsPerTrack = kSynthesizedSectorsPerTrack;
    // Example: 31,250,000 sectors / (255 × 63 = 16,065) gives 1945 cylinders; the remainder is
    // dropped.
    g.cylinders = sectors / (kSynthesizedHeads * kSynthesizedSectorsPerTrack);
  }
  g.bytesPerSector = kSectorSize;
  g.mediaType = MediaType();
  *out = g;
  return true;
}

uint64_t CDeviceNodeQuery::ReadCapacity(int /*targetId*/) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
  // 0x25 is the READ CAPACITY(10) opcode; the other nine bytes stay zero.
  unsigned char cdb[10] = {0x25};
  unsigned char data[8] = {};
  unsigned char sense[32] = {};
  sg_io_hdr_t io {};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof(cdb);
  io.cmdp = cdb;
  io.dxfer_len = sizeof(data);
  io.dxferp = data;
  io.mx_sb_len = sizeof(sense);
  io.sbp = sense;
  io.timeout = 4000;  // milliseconds
  if (::ioctl(fd_, SG_IO, &io) != 0) return 0;
  // Only a clean, complete answer counts.
  if ((io.info & SG_INFO_OK_MASK) != SG_INFO_OK || io.status != 0 || io.host_status != 0 ||
      io.driver_status != 0 || io.resid != 0)
    return 0;
  uint32_t lastBlock = 0;
  if (!ByteSpan(data, sizeof(data)).Be32(0, &lastBlock)) return 0;
  // The reply starts with the last block's address, big-endian, so the count is one more; it
  // counts the device's own logical blocks.
  return static_cast<uint64_t>(lastBlock) + 1;
}

int CDeviceNodeQuery::MediaType() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return MEDIA_UNKNOWN;
  if (S_ISREG(st.st_mode)) return MEDIA_FIXED;
  if (!S_ISBLK(st.st_mode)) return MEDIA_UNKNOWN;
  // st_rdev is the number of the device the node stands for; an unknown answer (-1) counts as
  // fixed.
  return BlockRemovable(st.st_rdev) == 1 ? MEDIA_REMOVABLE : MEDIA_FIXED;
}
