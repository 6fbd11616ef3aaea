#include "scan/CopyExtents.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fs/DataRunList.h"
#include "scan/IFileRecoverCallback.h"
#include "fs/ntfs/Lznt1Decoder.h"
#include "scan/OutputSink.h"
#include "scan/RecoveryJob.h"
#include "storage/IStorageDev.h"
#include "storage/ReadAround.h"
#include "storage/SectorRanges.h"

namespace {

constexpr uint64_t kMaxReadSectors = 128;
constexpr size_t kBufferBytes = kMaxReadSectors * kSectorSize;

class ExtentCopier {
public:
  ExtentCopier(RecoveryJob& job, OutputSink& sink, uint64_t size)
      : job_(job), sink_(sink), size_(size), remaining_(size), spu_(static_cast<uint64_t>(job.sectorsPerUnit)),
        deviceSectors_(job.device->GetSectorCount()), buffer_(kBufferBytes) {}

  uint64_t Remaining() const { return remaining_; }
  // Where the next byte goes in the file.
  uint64_t Offset() const { return size_ - remaining_; }

  // Bytes of the file from offset on that came out as zeros because the
  // device would not give them (cut at the file's size).
  void NoteUnreadable(uint64_t offset, uint64_t length) {
    if (offset >= size_) return;
    AddFilePart(job_.unreadable, offset, std::min(length, size_ - offset));
  }
  uint64_t UnitBytes() const { return spu_ * kSectorSize; }

  // Writes the next bytes of the file; 0, 1 or 2.
  int Emit(const void* data, uint64_t n) {
    n = std::min(n, remaining_);
    if (n == 0) return RECOVER_DONE;
    if (!sink_.Write(data, static_cast<size_t>(n))) return RECOVER_FAILED;
    remaining_ -= n;
    job_.bytesWritten += n;
    if (job_.callback && job_.callback->BytesWritten(n) == -1) return RECOVER_CANCELLED;
    return RECOVER_DONE;
  }

  int EmitZeros(uint64_t n) {
    static const uint8_t kZeros[kBufferBytes] = {};
    n = std::min(n, remaining_);
    while (n > 0) {
      uint64_t piece = std::min<uint64_t>(n, kBufferBytes);
      if (int r = Emit(kZeros, piece)) return r;
      n -= piece;
    }
    return RECOVER_DONE;
  }

  // Reads sectors of the device into out. A run that fails is read around
  // its bad sectors; those, and sectors the device does not have, are
  // zeros and land in lost, counted from the start of out.
  void ReadSectors(uint64_t unit, uint64_t firstSectorInRun, uint64_t count, uint8_t* out, SectorRanges* lost) {
    std::memset(out, 0, count * kSectorSize);
    uint64_t sector;
    if (!AbsoluteSector(unit, firstSectorInRun, &sector) || sector >= deviceSectors_) {
      lost->Add(0, count);
      return;
    }
    const uint64_t present = std::min(count, deviceSectors_ - sector);
    if (present < count) lost->Add(present, count - present);
    if (job_.device->ReadSectors(out, sector, present)) return;
    SectorRanges bad;
    IStorageDev* device = job_.device;
    ReadAroundBadSectors([device](uint8_t* to, uint64_t s, uint64_t n) { return device->ReadSectors(to, s, n); },
                         out, sector, present, &bad, [this] { return job_.callback && job_.callback->Poll() == -1; });
    for (const SectorRanges::Range& r : bad.Ranges()) lost->Add(r.first - sector, r.count);
  }

  // Copies count units starting at unit; a sparse run gives zeros.
  int CopyRun(uint64_t unit, uint64_t count) {
    const uint64_t sectors = count > UINT64_MAX / spu_ ? UINT64_MAX : count * spu_;
    if (unit == kSparseRunStart) {
      return EmitZeros(sectors > UINT64_MAX / kSectorSize ? UINT64_MAX : sectors * kSectorSize);
    }
    for (uint64_t p = 0; p < sectors && remaining_ > 0; p += kMaxReadSectors) {
      const uint64_t chunk = std::min(kMaxReadSectors, sectors - p);
      SectorRanges lost;
      ReadSectors(unit, p, chunk, buffer_.data(), &lost);
      for (const SectorRanges::Range& r : lost.Ranges()) {
        NoteUnreadable(Offset() + r.first * kSectorSize, r.count * kSectorSize);
      }
      if (int r = Emit(buffer_.data(), chunk * kSectorSize)) return r;
    }
    return RECOVER_DONE;
  }

private:
  bool AbsoluteSector(uint64_t unit, uint64_t offset, uint64_t* out) const {
    if (unit > (UINT64_MAX - job_.baseSector) / spu_) return false;
    uint64_t s = job_.baseSector + unit * spu_;
    if (offset > UINT64_MAX - s) return false;
    *out = s + offset;
    return true;
  }

  RecoveryJob& job_;
  OutputSink& sink_;
  uint64_t size_;
  uint64_t remaining_;
  uint64_t spu_;
  uint64_t deviceSectors_;
  std::vector<uint8_t> buffer_;
};

// The pieces of one compression unit and how the unit is stored.
enum UnitKind { UNIT_STORED = 0, UNIT_COMPRESSED = 1, UNIT_ZERO = 2 };

int EmitCompressionUnit(ExtentCopier& copier, const std::vector<DataRun>& pieces, UnitKind kind,
                        std::vector<uint8_t>& packed, std::vector<uint8_t>& unpacked) {
  const uint64_t spu = copier.UnitBytes() / kSectorSize;
  const uint64_t unitBytes = kCompressionUnitClusters * copier.UnitBytes();
  if (kind == UNIT_ZERO) return copier.EmitZeros(unitBytes);
  if (kind == UNIT_STORED) {
    for (const DataRun& piece : pieces) {
      if (int r = copier.CopyRun(piece.start, piece.count)) return r;
    }
    return RECOVER_DONE;
  }
  // Compressed: the stored pieces hold the LZNT1 chunks one after another.
  // A sector missing from them spoils what the unit decodes to.
  std::fill(packed.begin(), packed.end(), 0);
  uint64_t packedBytes = 0;
  bool spoilt = false;
  for (const DataRun& piece : pieces) {
    if (piece.start == kSparseRunStart) continue;
    const uint64_t sectors = piece.count * spu;
    SectorRanges lost;
    copier.ReadSectors(piece.start, 0, sectors, packed.data() + packedBytes, &lost);
    spoilt = spoilt || !lost.Empty();
    packedBytes += sectors * kSectorSize;
  }
  if (spoilt) copier.NoteUnreadable(copier.Offset(), unitBytes);
  if (packed[0] == 0 && packed[1] == 0) {
    // No chunk where one should start: keep the bytes as they are.
    if (int r = copier.Emit(packed.data(), packedBytes)) return r;
    return copier.EmitZeros(unitBytes - packedBytes);
  }
  std::fill(unpacked.begin(), unpacked.end(), 0);
  DecodeLznt1(packed.data(), packedBytes, unpacked.data(), unitBytes);
  return copier.Emit(unpacked.data(), unitBytes);
}

}  // namespace

int CopyExtents(const IDataRunList& runs, RecoveryJob& job, OutputSink& sink, uint64_t size) {
  if (job.sectorsPerUnit <= 0) return RECOVER_FAILED;
  ExtentCopier copier(job, sink, size);
  for (const DataRun& run : runs.Runs()) {
    if (copier.Remaining() == 0) break;
    if (int r = copier.CopyRun(run.start, run.count)) return r;
  }
  return RECOVER_DONE;
}

int CopyCompressedExtents(const IDataRunList& runs, RecoveryJob& job, OutputSink& sink, uint64_t size) {
  if (job.sectorsPerUnit <= 0 || job.sectorsPerUnit > 8) return RECOVER_FAILED;
  ExtentCopier copier(job, sink, size);
  const size_t unitBytes = kCompressionUnitClusters * copier.UnitBytes();
  std::vector<uint8_t> packed(unitBytes), unpacked(unitBytes);
  // Runs are cut at every compression unit; the piece that completes a unit
  // tells how it is stored: data there means stored as is, a sparse piece
  // after data means compressed, a unit without data is all zeros.
  std::vector<DataRun> pieces;
  uint64_t filled = 0;
  bool anyStored = false;
  for (const DataRun& run : runs.Runs()) {
    if (copier.Remaining() == 0) break;
    if (job.callback && job.callback->Poll() == -1) return RECOVER_CANCELLED;
    const bool sparse = run.start == kSparseRunStart;
    uint64_t start = run.start;
    uint64_t left = run.count;
    while (left > 0 && copier.Remaining() > 0) {
      const uint64_t take = std::min(left, kCompressionUnitClusters - filled);
      pieces.push_back({sparse ? kSparseRunStart : start, take});
      if (!sparse) {
        anyStored = true;
        start += take;
      }
      filled += take;
      left -= take;
      if (filled < kCompressionUnitClusters) continue;
      UnitKind kind = !sparse ? UNIT_STORED : anyStored ? UNIT_COMPRESSED : UNIT_ZERO;
      if (int r = EmitCompressionUnit(copier, pieces, kind, packed, unpacked)) return r;
      pieces.clear();
      filled = 0;
      anyStored = false;
    }
  }
  // A trailing incomplete unit is stored as is.
  if (!pieces.empty() && copier.Remaining() > 0) {
    if (int r = EmitCompressionUnit(copier, pieces, UNIT_STORED, packed, unpacked)) return r;
  }
  return RECOVER_DONE;
}
