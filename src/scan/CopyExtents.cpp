#include "scan/CopyExtents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "fs/DataRunList.h"
#include "scan/IFileRecoverCallback.h"
#include "fs/ntfs/Lznt1Decoder.h"
#include "scan/OutputSink.h"
#include "scan/PieceReader.h"
#include "scan/RecoveryJob.h"
#include "storage/ISectorFile.h"
#include "storage/IStorageDev.h"
#include "storage/SectorRanges.h"

namespace {

// Reads and writes of 1 MiB; copies inside the kernel of up to 8 MiB
// between two progress reports.
constexpr uint64_t kPieceSectors = 2048;
constexpr size_t kPieceBytes = kPieceSectors * kSectorSize;
constexpr uint64_t kKernelCopySectors = 8 * kPieceSectors;

uint64_t SectorsFor(uint64_t bytes) { return bytes / kSectorSize + (bytes % kSectorSize != 0); }

// copy_file_range cannot copy between these two files at all.
bool CopyNotPossible(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
         error == ETXTBSY;
}

uint64_t DeviceSectors(RecoveryJob& job) {
  if (job.deviceSectors == 0) job.deviceSectors = job.device->GetSectorCount();
  return job.deviceSectors;
}

class ExtentCopier {
public:
  ExtentCopier(RecoveryJob& job, OutputSink& sink, uint64_t size)
      : job_(job), sink_(sink), size_(size), remaining_(size), spu_(static_cast<uint64_t>(job.sectorsPerUnit)),
        deviceSectors_(DeviceSectors(job)) {}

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
    return Count(n);
  }

  int EmitZeros(uint64_t n) {
    static const uint8_t kZeros[kPieceBytes] = {};
    n = std::min(n, remaining_);
    while (n > 0) {
      uint64_t piece = std::min<uint64_t>(n, kPieceBytes);
      if (int r = Emit(kZeros, piece)) return r;
      n -= piece;
    }
    return RECOVER_DONE;
  }

  // Reads sectors of the device into out. A run that fails is read around
  // its bad sectors; those, and sectors the device does not have, are
  // zeros and land in lost, counted from the start of out.
  void ReadSectors(uint64_t unit, uint64_t firstSectorInRun, uint64_t count, uint8_t* out, SectorRanges* lost) {
    uint64_t sector = 0;
    const uint64_t present = Present(unit, firstSectorInRun, count, &sector);
    qm::ReadPiece(job_.device, sector, count, present, out, lost, [this] { return Cancelled(); });
  }

  // Copies count units starting at unit; a sparse run gives zeros.
  int CopyRun(uint64_t unit, uint64_t count) {
    const uint64_t sectors = count > UINT64_MAX / spu_ ? UINT64_MAX : count * spu_;
    if (unit == kSparseRunStart) {
      return EmitZeros(sectors > UINT64_MAX / kSectorSize ? UINT64_MAX : sectors * kSectorSize);
    }
    uint64_t p = 0;
    if (int r = CopyInKernel(unit, sectors, &p)) return r;
    if (p >= sectors || remaining_ == 0) return RECOVER_DONE;
    // Two pieces or more into a file: the next is read while one is written.
    const bool ahead = sink_.Fd() >= 0 && std::min(sectors - p, SectorsFor(remaining_)) > kPieceSectors;
    return ahead && Reader() ? ReadRunAhead(unit, p, sectors) : ReadRun(unit, p, sectors);
  }

private:
  int Count(uint64_t n) {
    remaining_ -= n;
    job_.bytesWritten += n;
    if (job_.callback && job_.callback->BytesWritten(n) == -1) return RECOVER_CANCELLED;
    return RECOVER_DONE;
  }

  bool Cancelled() const { return job_.callback && job_.callback->Poll() == -1; }

  bool AbsoluteSector(uint64_t unit, uint64_t offset, uint64_t* out) const {
    if (unit > (UINT64_MAX - job_.baseSector) / spu_) return false;
    uint64_t s = job_.baseSector + unit * spu_;
    if (offset > UINT64_MAX - s) return false;
    *out = s + offset;
    return true;
  }

  // How many of the count sectors from firstSectorInRun the device has, and
  // where they start.
  uint64_t Present(uint64_t unit, uint64_t firstSectorInRun, uint64_t count, uint64_t* sector) const {
    if (!AbsoluteSector(unit, firstSectorInRun, sector) || *sector >= deviceSectors_) return 0;
    return std::min(count, deviceSectors_ - *sector);
  }

  // The next piece of a run: at most a piece, and no further than the file.
  uint64_t PieceAt(uint64_t p, uint64_t sectors, uint64_t bytesAhead) const {
    const uint64_t wanted = remaining_ > bytesAhead ? SectorsFor(remaining_ - bytesAhead) : 0;
    return std::min({kPieceSectors, sectors - p, wanted});
  }

  // From an image file straight into a file target, inside the kernel, from
  // *p on; *p ends where that stopped (a short copy keeps its whole
  // sectors, the rest is read and written instead).
  int CopyInKernel(uint64_t unit, uint64_t sectors, uint64_t* p) {
    auto* file = dynamic_cast<qm::ISectorFile*>(job_.device);
    if (!job_.copyInKernel || !file || sink_.Fd() < 0) return RECOVER_DONE;
    while (*p < sectors && remaining_ > 0) {
      uint64_t sector = 0;
      const uint64_t present = Present(unit, *p, std::min(kKernelCopySectors, sectors - *p), &sector);
      int fd = -1;
      uint64_t offset = 0;
      if (present == 0 || !file->SectorFile(sector, present, &fd, &offset)) return RECOVER_DONE;
      const uint64_t want = std::min(present * kSectorSize, remaining_);
      int64_t copied = sink_.CopyFrom(fd, offset, want);
      if (copied < 0) {
        if (CopyNotPossible(errno)) job_.copyInKernel = false;
        return RECOVER_DONE;
      }
      const uint64_t whole = static_cast<uint64_t>(copied) == want ? want : copied - copied % kSectorSize;
      if (whole < static_cast<uint64_t>(copied) && !sink_.Unwrite(copied - whole)) return RECOVER_FAILED;
      *p += SectorsFor(whole);
      if (whole > 0) {
        if (int r = Count(whole)) return r;
      }
      if (whole < want) return RECOVER_DONE;
    }
    return RECOVER_DONE;
  }

  int EmitPiece(const uint8_t* data, uint64_t count, const SectorRanges& lost) {
    for (const SectorRanges::Range& r : lost.Ranges()) {
      NoteUnreadable(Offset() + r.first * kSectorSize, r.count * kSectorSize);
    }
    return Emit(data, count * kSectorSize);
  }

  int ReadRun(uint64_t unit, uint64_t p, uint64_t sectors) {
    if (buffer_.empty()) buffer_.resize(kPieceBytes);
    while (p < sectors && remaining_ > 0) {
      const uint64_t count = PieceAt(p, sectors, 0);
      SectorRanges lost;
      ReadSectors(unit, p, count, buffer_.data(), &lost);
      if (int r = EmitPiece(buffer_.data(), count, lost)) return r;
      p += count;
    }
    return RECOVER_DONE;
  }

  int ReadRunAhead(uint64_t unit, uint64_t p, uint64_t sectors) {
    qm::PieceReader& reader = *job_.pieceReader;
    uint64_t ahead = 0;  // bytes submitted and not yet written
    for (;;) {
      while (!reader.Full() && p < sectors && remaining_ > ahead) {
        const uint64_t count = PieceAt(p, sectors, ahead);
        uint64_t sector = 0;
        const uint64_t present = Present(unit, p, count, &sector);
        reader.Submit(job_.device, sector, count, present);
        ahead += count * kSectorSize;
        p += count;
      }
      if (reader.Empty()) return RECOVER_DONE;
      const qm::PieceReader::Piece& piece = reader.Take([this] { return Cancelled(); });
      const int r = EmitPiece(piece.bytes.get(), piece.count, piece.lost);
      ahead -= std::min(ahead, piece.count * kSectorSize);
      reader.Release();
      if (r != RECOVER_DONE) {
        reader.Abort();
        return r;
      }
    }
  }

  // The recovery run's reader, started on first use; null (read here) when
  // no thread can be started.
  qm::PieceReader* Reader() {
    if (!job_.pieceReader) {
      try {
        job_.pieceReader = std::make_shared<qm::PieceReader>(kPieceSectors);
      } catch (const std::system_error&) {
        return nullptr;
      }
    }
    return job_.pieceReader.get();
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
