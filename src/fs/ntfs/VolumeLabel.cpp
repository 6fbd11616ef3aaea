/*
 * Finds an NTFS volume's label by reading MFT record 3 from the device and decoding its resident
 * volume-name attribute. ReadNtfsVolumeLabel locates and reads the record from the boot sector's
 * geometry, then passes the raw bytes to ReadVolumeLabel, which checks the record and copies the
 * label.
 */
#include "fs/ntfs/VolumeLabel.h"

#include <vector>

#include "fs/ntfs/FileRecord.h"
#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/NtfsBootSector.h"
#include "storage/IStorageDev.h"

namespace {
// Records this large are not NTFS; the read is refused rather than made.
constexpr uint64_t kMaxRecordBytes = 65536;
}  // namespace

bool ReadVolumeLabel(ByteSpan record, std::wstring* label, size_t maxChars) {
  ByteSpan r = record.Slice(0, kFileRecordBytes);
  if (r.empty() || !IsFileRecord(r.data(), r.size()) || !IsSystemFile(r, u"$Volume")) return false;
  AttributeRef a;
  ByteSpan value;
  uint32_t valueOffset = 0;
  if (!FindAttribute(r, NTFS_VOLUME_NAME, 0, &a) || !ResidentValue(a.bytes, &value, &valueOffset)) return false;
  // An odd trailing byte of the value is dropped, since the label is read as whole 16-bit units.
  std::u16string text(value.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(value.Le16At(2 * i));
  std::wstring wide = NtfsNameToWide(text);
  *label = wide.substr(0, maxChars);
  return true;
}

bool ReadNtfsVolumeLabel(IStorageDev* device, uint64_t volumeStart, const uint8_t* bootSector, std::wstring* label,
                         size_t maxChars) {
  NtfsBootSectorInfo boot = ReadNtfsBootSector(ByteSpan(bootSector, kSectorSize));
  uint64_t recordBytes = boot.RecordBytes();
  // Record sizes below one sector or above 64 KiB are refused before any buffer is sized from
  // them.
  if (recordBytes < kSectorSize || recordBytes > kMaxRecordBytes) return false;
  uint64_t recordSectors = recordBytes / kSectorSize;
  uint64_t mftSectors = boot.mftCluster * boot.sectorsPerCluster;
  // Dividing back detects a wrapped product; for example, MFT cluster 4 at 8 sectors per cluster
  // gives 32 sectors.
  if (boot.sectorsPerCluster != 0 && mftSectors / boot.sectorsPerCluster != boot.mftCluster) return false;
  // $Volume is record 3, so with 1024-byte records and 512-byte sectors it starts 6 sectors past
  // the MFT.
  uint64_t sector = volumeStart + mftSectors + 3 * recordSectors;
  if (sector < volumeStart) return false;
  std::vector<uint8_t> buffer(std::max<uint64_t>(recordBytes, kFileRecordBytes), 0);
  if (!device->ReadSectors(buffer.data(), sector, recordSectors)) return false;
  // The result is ignored: a record that is read but holds no label still returns true, with
  // *label untouched.
  ReadVolumeLabel(ByteSpan(buffer.data(), buffer.size()), label, maxChars);
  return true;
}
