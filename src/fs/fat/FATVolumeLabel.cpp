/*
 * Finds the live volume-label entry in a FAT root directory. FAT12/16 roots are a fixed run of
 * sectors after the FATs. A FAT32 root is a cluster chain that is followed through the first FAT,
 * one cluster-sized piece of the table at a time.
 */
#include "fs/fat/FATVolumeLabel.h"

#include <memory>
#include <unordered_set>

#include "fs/FileSystemTypes.h"
#include "fs/fat/FATBootSector.h"
#include "fs/fat/FATDirEntry.h"
#include "storage/IStorageDev.h"

namespace {

enum class PieceResult { NoLabel, Found };

// Examines sectors [start, start + count) as directory entries.
PieceResult ExaminePiece(IStorageDev* device, uint64_t start, uint32_t count, uint8_t* buffer, std::wstring* label) {
  if (!device->ReadSectors(buffer, start, count)) return PieceResult::NoLabel;
  const ByteSpan bytes(buffer, size_t{count} * 512);
  for (size_t offset = 0; bytes.Has(offset, kDirEntrySize); offset += kDirEntrySize) {
    const CFATDirEntry entry(bytes.Slice(offset, kDirEntrySize));
    // An invalid entry ends the directory, so later entries of the piece are not read.
    if (!entry.IsValid(false)) return PieceResult::NoLabel;
    if (!entry.IsDeleted() && entry.IsVolumeLabel()) {
      // A label whose first byte is zero is treated as absent, and the search stops.
      if (entry.FirstByte() == 0) return PieceResult::NoLabel;
      *label = entry.FormatShortName(true);
      return PieceResult::Found;
    }
  }
  return PieceResult::NoLabel;
}

}  // namespace

bool ReadFatVolumeLabel(IStorageDev* device, uint64_t firstSector, const CFATBootSector& boot, std::wstring* label) {
  if (!device || !boot.IsFat()) return false;
  const uint32_t c = boot.GetSectorsPerCluster();
  const uint64_t fatStart = firstSector + boot.GetReservedSectors();
  const uint64_t afterFats = fatStart + uint64_t{boot.GetFatCount()} * boot.GetSectorsPerFat();
  auto buffer = std::make_unique<uint8_t[]>(size_t{c} * 512);

  if (boot.GetType() != FS_FAT32) {
    const uint32_t rootSectors = uint32_t{boot.GetRootEntries()} * 32 / 512;
    if (rootSectors == 0) return false;
    // The root is read in cluster-sized pieces, rounded up. Example: 512 root entries give 32
    // sectors, which is 8 pieces of 4 sectors.
    const uint32_t pieces = (rootSectors - 1) / c + 1;
    for (uint32_t i = 0; i < pieces; ++i) {
      if (ExaminePiece(device, afterFats + uint64_t{i} * c, c, buffer.get(), label) == PieceResult::Found) return true;
    }
    return false;
  }

  // Each FAT piece is one cluster of the table with 128 four-byte entries per sector. Example: 8
  // sectors per cluster gives 1024 entries, and cluster 2500 is entry 452 of piece 2.
  const uint32_t entriesPerPiece = c * 128;
  auto fatPiece = std::make_unique<uint8_t[]>(size_t{c} * 512);
  // Matches no real piece, so the first cluster always loads its piece.
  uint64_t loadedPiece = ~0ull;
  std::unordered_set<uint32_t> examined;
  for (uint32_t cluster = boot.GetRootCluster(); cluster >= 2 && cluster <= 0x0FFFFFEF;) {
    // A cluster seen twice means the chain loops, and the search gives up.
    if (!examined.insert(cluster).second) return false;
    if (ExaminePiece(device, afterFats + uint64_t{cluster - 2} * c, c, buffer.get(), label) == PieceResult::Found)
      return true;
    const uint64_t piece = cluster / entriesPerPiece;
    if (piece != loadedPiece) {
      if (!device->ReadSectors(fatPiece.get(), fatStart + piece * c, c)) return false;
      loadedPiece = piece;
    }
    cluster = ByteSpan(fatPiece.get(), size_t{c} * 512).Le32At(size_t{cluster % entriesPerPiece} * 4);
  }
  return false;
}
