/*
 * Splits a reference file into 512-byte pieces and groups them by probe, which is the offset of
 * each piece's first non-zero 8-byte word. Each probe keeps a map from that word to piece indexes,
 * plus a 65,536-bit filter. A separate head filter over first words lets Examine turn most sectors
 * away cheaply. ExamineClosely confirms a candidate with a full comparison and records the sector
 * with its piece index. CountInFile later checks the kept sectors against a file's runs.
 */
#include "fs/ntfs/ContentKeeper.h"

#include <algorithm>
#include <cstring>

#include "fs/ntfs/NtfsReferenceTables.h"
#include "storage/IStorageDev.h"

namespace {

uint64_t Word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

}  // namespace

ContentKeeper::ContentKeeper(const uint8_t* reference, size_t bytes)
    : reference_(reference), pieceCount_(bytes / kSectorSize) {
  for (uint32_t i = 0; i < pieceCount_; ++i) {
    const uint8_t* piece = reference_ + size_t{i} * kSectorSize;
    size_t offset = 0;
    while (offset + 8 < kSectorSize && Word(piece + offset) == 0) offset += 8;
    auto probe = std::find_if(probes_.begin(), probes_.end(), [&](const Probe& p) { return p.offset == offset; });
    if (probe == probes_.end()) probe = probes_.insert(probes_.end(), Probe{offset, {}});
    const uint64_t word = Word(piece + offset);
    probe->pieces[word].push_back(i);
    AddToFilter(probe->filter, word);
    // Pieces whose first word is non-zero feed headFilter_. Any other piece sets zeroHeadPieces_,
    // which makes MayKeep pass every sector that begins with a zero word.
    if (offset == 0) {
      AddToFilter(headFilter_, word);
    } else {
      zeroHeadPieces_ = true;
    }
  }
}

ContentKeeper ContentKeeper::ForAttrDef() { return ContentKeeper(kAttrDefTable, kAttrDefTableSize); }

ContentKeeper ContentKeeper::ForUpCase() { return ContentKeeper(UpCaseTableBytes(), kUpCaseTableSize); }

void ContentKeeper::ExamineClosely(uint64_t sector, const uint8_t* data) {
  // Once kEvidenceCap sectors are kept, no more are added; each sector is kept at most once, for
  // the first piece it equals.
  if (kept_.size() >= kEvidenceCap) return;
  for (const Probe& probe : probes_) {
    const uint64_t word = Word(data + probe.offset);
    if (!InFilter(probe.filter.data(), word)) continue;
    auto it = probe.pieces.find(word);
    if (it == probe.pieces.end()) continue;
    for (uint32_t index : it->second) {
      if (std::memcmp(data, reference_ + size_t{index} * kSectorSize, kSectorSize) == 0) {
        kept_.push_back(ContentSectorEvidence{sector, index});
        return;
      }
    }
  }
}

uint64_t ContentKeeper::CountInFile(const std::vector<DataRun>& runs, uint64_t volumeStart,
                                    uint32_t sectorsPerCluster) const {
  uint64_t count = 0;
  uint64_t fileSector = 0;  // place in the file of the run's first sector
  for (const DataRun& run : runs) {
    if (fileSector >= pieceCount_) break;
    uint64_t length = run.count * sectorsPerCluster;
    // Sparse runs, runs of 2^40 clusters or more, and a zero cluster size are not searched, but
    // their length still advances fileSector.
    if (run.start != kSparseRunStart && sectorsPerCluster != 0 && run.count < (1ull << 40)) {
      uint64_t first = volumeStart + run.start * sectorsPerCluster;
      // The binary search relies on kept_ being ordered by sector, as it is when sectors are
      // examined in rising order.
      auto lo = std::lower_bound(kept_.begin(), kept_.end(), first,
                                 [](const ContentSectorEvidence& e, uint64_t s) { return e.sector < s; });
      for (auto it = lo; it != kept_.end() && it->sector < first + length; ++it) {
        // Counts the sector only where it sits in the file. For a run starting at sector 1000 with
        // fileSector 8, a kept sector 1003 counts only when it equals piece 11.
        if (it->index == fileSector + (it->sector - first)) ++count;
      }
    }
    fileSector += length;
  }
  return count;
}
