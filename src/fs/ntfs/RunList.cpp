/*
 * Decodes run lists into DataRun entries and answers questions about them: MapVcn walks the runs
 * in order, TotalClusters sums them, and GuessClusterSize derives sectors per cluster from a byte
 * size.
 */
#include "fs/ntfs/RunList.h"

#include "storage/IStorageDev.h"

bool DecodeRunList(ByteSpan bytes, std::vector<DataRun>* runs, unsigned maxFieldBytes) {
  size_t pos = 0;
  // Offsets are relative, so lcn carries the running start; sparse runs leave it unchanged.
  int64_t lcn = 0;
  for (;;) {
    uint8_t header = 0;
    if (!bytes.U8(pos, &header)) return false;
    if (header == 0) return true;
    unsigned lengthBytes = header & 0x0F;
    unsigned offsetBytes = header >> 4;
    if (lengthBytes > maxFieldBytes || offsetBytes > maxFieldBytes) return false;
    ++pos;
    if (!bytes.Has(pos, size_t{lengthBytes} + offsetBytes)) return false;
    uint64_t length = 0;
    for (unsigned i = 0; i < lengthBytes; ++i) length |= uint64_t{bytes.U8At(pos + i)} << (8 * i);
    pos += lengthBytes;
    if (offsetBytes == 0) {
      runs->push_back(DataRun{kSparseRunStart, length});
      continue;
    }
    uint64_t raw = 0;
    for (unsigned i = 0; i < offsetBytes; ++i) raw |= uint64_t{bytes.U8At(pos + i)} << (8 * i);
    pos += offsetBytes;
    // Sign-extend from the top bit of the highest byte.
    if (offsetBytes < 8 && (raw >> (8 * offsetBytes - 1)) & 1) raw |= ~uint64_t{0} << (8 * offsetBytes);
    // Example: a single offset byte 0xF0 extends to -16, so a previous start of 100 becomes 84.
    lcn = static_cast<int64_t>(static_cast<uint64_t>(lcn) + raw);
    runs->push_back(DataRun{static_cast<uint64_t>(lcn), length});
  }
}

bool IsRunListAccepted(ByteSpan bytes) {
  std::vector<DataRun> runs;
  return DecodeRunList(bytes, &runs, 4);
}

bool MapVcn(const std::vector<DataRun>& runs, uint64_t vcn, uint64_t* lcn) {
  uint64_t first = 0;
  for (const DataRun& r : runs) {
    // With runs {100,4},{200,3}, vcn 5 skips the first four clusters and maps to 201; first never
    // exceeds vcn here, so the unsigned difference cannot wrap.
    if (vcn - first < r.count) {
      if (r.start == kSparseRunStart) return false;
      *lcn = r.start + (vcn - first);
      return true;
    }
    first += r.count;
  }
  return false;
}

uint64_t TotalClusters(const std::vector<DataRun>& runs) {
  uint64_t total = 0;
  for (const DataRun& r : runs) total += r.count;
  return total;
}

uint32_t GuessClusterSize(uint64_t byteSize, uint64_t clusterTotal) {
  // Totals whose byte count would overflow are refused. Example: 10000 bytes over 4 clusters gives
  // 10000 / 2048, rounded up to 5 sectors and returned as 8.
  if (clusterTotal == 0 || clusterTotal > UINT64_MAX / kSectorSize) return 0;
  uint64_t unit = clusterTotal * kSectorSize;
  uint64_t sectors = byteSize / unit + (byteSize % unit != 0);
  for (uint32_t size = 1; size <= 128; size *= 2) {
    if (sectors <= size) return size;
  }
  return 0;
}
