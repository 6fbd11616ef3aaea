// Keeps the sectors whose contents equal a 512-byte piece of a known
// system file ($AttrDef, $UpCase), with the piece each one equals, and
// counts afterwards those that stand at their own place inside the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Nearly every other sector is turned away by its first word: one load
  // and one bit test.
  void Examine(uint64_t sector, const uint8_t* data) {
    if (MayKeep(data)) ExamineClosely(sector, data);
  }
  // False when Examine would turn the sector at data away by its first word.
  bool MayKeep(const uint8_t* data) const {
    uint64_t head;
    std::memcpy(&head, data, sizeof head);
    return head != 0 ? InFilter(headFilter_.data(), head) : zeroHeadPieces_;
  }

  // The kept sectors that lie inside the file described by runs (clusters
  // of sectorsPerCluster sectors from volumeStart) at the place of the
  // piece they equal.
  uint64_t CountInFile(const std::vector<DataRun>& runs, uint64_t volumeStart, uint32_t sectorsPerCluster) const;

  const std::vector<ContentSectorEvidence>& Kept() const { return kept_; }

private:
  // Where a piece is first told apart: the offset of its first non-zero
  // 8-byte word, and that word.
  static constexpr size_t kFilterWords = 1024;  // 65,536 bits
  using Filter = std::array<uint64_t, kFilterWords>;
  struct Probe {
    size_t offset;
    std::unordered_map<uint64_t, std::vector<uint32_t>> pieces;
    Filter filter{};  // one bit per FilterSlot of the words above
  };
  static size_t FilterSlot(uint64_t word) { return static_cast<size_t>((word * 0x9E3779B97F4A7C15ull) >> 48); }
  static bool InFilter(const uint64_t* filter, uint64_t word) {
    const size_t slot = FilterSlot(word);
    return (filter[slot >> 6] >> (slot & 63)) & 1;
  }
  static void AddToFilter(Filter& filter, uint64_t word) {
    const size_t slot = FilterSlot(word);
    filter[slot >> 6] |= 1ull << (slot & 63);
  }
  void ExamineClosely(uint64_t sector, const uint8_t* data);

  const uint8_t* reference_;
  size_t pieceCount_;
  std::vector<Probe> probes_;
  // The first words of the pieces that do not begin with zeros, and
  // whether some piece does.
  Filter headFilter_{};
  bool zeroHeadPieces_ = false;
  std::vector<ContentSectorEvidence> kept_;
};
