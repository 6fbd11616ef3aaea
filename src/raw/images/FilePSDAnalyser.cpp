/*
 * Sizes Photoshop documents by reading the header, stepping over the colour data, resources and
 * layer sections by their lengths, then adding the image data: raw data from channels × height ×
 * width × depth bits, or RLE data from the sum of per-row byte counts. The result is capped by
 * CarveLimit.
 */
#include "raw/images/FilePSDAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/CarveLimit.h"
#include "raw/ByteWindowReader.h"

void FilePSDAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, std::string("8BPS")); }

int FilePSDAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(s, "8BPS", 4) != 0) return 0;
  record->fileType = GetType();
  return 1;
}

int FilePSDAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  uint16_t version, channels, depth;
  uint32_t height, width, colourData;
  static const uint8_t kReserved[6] = {};
  const uint8_t* reserved = r.ByteAt(6, 6);
  if (!r.Be16(4, &version) || (version != 1 && version != 2) || !reserved ||
      std::memcmp(reserved, kReserved, 6) != 0)
    return 0;
  // The large document format widens the layer section's length and the
  // RLE row lengths.
  const bool large = version == 2;
  record->fileType = large ? qm::FILE_TYPE_PSB : qm::FILE_TYPE_PSD;
  if (!r.Be16(12, &channels) || !r.Be32(14, &height) || !r.Be32(18, &width) || !r.Be16(22, &depth) ||
      !r.Be32(26, &colourData)) {
    return 0;
  }
  // The header's fields end at 26, followed by the 4-byte colour data length.
  uint64_t pos = 30 + uint64_t{colourData};
  uint32_t resources;
  if (!r.Be32(pos, &resources)) return 0;
  pos += uint64_t{resources} + 4;
  uint64_t layers = 0;
  if (large) {
    // Refusing layer lengths above 2^48 keeps pos + layers + 8 far from overflow.
    if (!r.Be64(pos, &layers) || layers > (1ull << 48)) return 0;
    pos += layers + 8;
  } else {
    uint32_t length;
    if (!r.Be32(pos, &length)) return 0;
    pos += uint64_t{length} + 4;
  }
  uint16_t compression;
  if (!r.Be16(pos, &compression)) return 0;
  pos += 2;

  const uint64_t rows = uint64_t{channels} * height;  // below 2^48
  if (compression == 0) {
    // channels x height x width x depth can pass 64 bits only through
    // width x depth; such a header is not a picture.
    unsigned __int128 bits = static_cast<unsigned __int128>(rows) * width * depth;
    // e.g. 3 channels × 100 rows × 200 columns × 8 bits = 480000 bits, 60000 bytes after pos.
    unsigned __int128 size = pos + bits / 8;
    if (size > ~0ull) return 0;
    record->size = std::min(static_cast<uint64_t>(size), CarveLimit(device, record->startSector));
    return 1;
  }
  if (compression != 1) return 0;
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint64_t sum = 0;
  // The row table is read only while pos stays within the largest carved size, so a huge rows
  // value cannot walk the whole device.
  for (uint64_t i = 0; i < rows && pos <= limit; ++i) {
    if (large) {
      uint32_t rowBytes;
      if (!r.Be32(pos, &rowBytes)) return 0;
      sum += rowBytes;
      pos += 4;
    } else {
      uint16_t rowBytes;
      if (!r.Be16(pos, &rowBytes)) return 0;
      sum += rowBytes;
      pos += 2;
    }
  }
  // The RLE data follows the table: its end is the table's end plus the summed row lengths.
  record->size = std::min(pos + sum, CarveLimit(device, record->startSector));
  return 1;
}
