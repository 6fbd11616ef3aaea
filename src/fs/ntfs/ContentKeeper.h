// Keeps the sectors whose contents equal a 512-byte piece of a known
// system file ($AttrDef, $UpCase), with the piece each one equals, and
// counts afterwards those that stand at their own place inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "fs/ntfs/NtfsEvidence.h"

class ContentKeeper {
public:
  // reference: the file's contents, a whole number of sectors long.
  ContentKeeper(const uint8_t* reference, size_t bytes);

  static ContentKeeper ForAttrDef();
  static ContentKeeper ForUpCase();

  // Keeps sector (512 bytes at data) when it equals one of the pieces.
  void Examine(uint64_t sector, const uint8_t* data);

  // The kept sectors that lie inside the file described by runs (clusters
  // of sectorsPerCluster sectors from volumeStart) at the place of the
  // piece they equal.
  uint64_t CountInFile(const std::vector<DataRun>& runs, uint64_t volumeStart, uint32_t sectorsPerCluster) const;

  const std::vector<ContentSectorEvidence>& Kept() const { return kept_; }

private:
  // Where a piece is first told apart: the offset of its first non-zero
  // 8-byte word, and that word.
  struct Probe {
    size_t offset;
    std::unordered_map<uint64_t, std::vector<uint32_t>> pieces;
  };

  const uint8_t* reference_;
  size_t pieceCount_;
  std::vector<Probe> probes_;
  std::vector<ContentSectorEvidence> kept_;
};
