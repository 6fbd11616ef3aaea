// Walks a JPEG picture: its segments, and the entropy-coded data of every
// scan decoded with the picture's own Huffman tables (baseline and
// progressive), restart markers in their order, up to the end marker. The
// walk can pause before a given offset and be copied there, so that a
// search tries several continuations of the same first piece without
// decoding it again.
#pragma once

#include <cstdint>
#include <vector>

#include "raw/check/ContentCheck.h"
#include "raw/check/ContentSource.h"

namespace qm::raw {

class CJpegWalker {
public:
  // A walk paused before an offset stops at least this far before it (a
  // block, with its restart marker and stuffed bytes, reads less).
  static constexpr uint64_t kPauseMargin = 1024;

  explicit CJpegWalker(IContentSource& source) : stream_(source) {}

  // Walks on to the end, to the first fault, or (with pauseAt) to the last
  // point inside a scan before which no byte at or after pauseAt was read.
  // True when it paused.
  bool Walk(uint64_t pauseAt = ~0ull);
  // Only looks at the markers of the entropy-coded data (stuffing, restart
  // markers in order), without decoding it: quick, and enough to see bytes
  // of no JPEG data.
  void SkimScans() { skim_ = true; }
  // Goes on reading from another source holding the same bytes up to the
  // pause point.
  void Rebind(IContentSource& source) {
    stream_.Rebind(source);
    dry_ = false;
  }
  // The outcome once the walk did not pause.
  ContentCheckResult Result() const { return result_; }
  // Offset of the next byte the walk reads.
  uint64_t ReadPosition() const { return stream_.Position(); }

private:
  static constexpr int kFastBits = 9;

  struct HuffmanTable {
    bool defined = false;
    int32_t maxCode[17];     // by code length; -1 when no code has it
    int32_t valueIndex[17];  // index of a length's first value, less its first code
    uint8_t values[256];
    // By the next kFastBits bits: the length of the code they start with
    // (shifted left by 8) and its value; 0 when the code is longer.
    uint16_t fast[1 << kFastBits];
  };

  struct Component {
    uint8_t id = 0;
    uint8_t h = 1;
    uint8_t v = 1;
    uint32_t blocksWide = 0;  // blocks of the MCU grid
    uint32_t blocksHigh = 0;
    uint32_t usedWide = 0;    // blocks that cover the picture
    uint32_t usedHigh = 0;
    uint8_t dcTable = 0;
    uint8_t acTable = 0;
    std::vector<uint64_t> nonZero;  // progressive only: by block, bit k for coefficient k
  };

  enum class Stage { kStart, kSegments, kScan, kDone };

  bool Finish(ContentVerdict verdict);
  bool Segment();
  bool DefineTables(const std::vector<uint8_t>& s);
  bool DefineFrame(const std::vector<uint8_t>& s, bool progressive);
  bool StartScan(const std::vector<uint8_t>& s);
  // 1: scan finished, 0: fault, -1: paused.
  int ContinueScan(uint64_t pauseAt);
  int SkimScan();
  bool DecodeBlock(Component& c, uint64_t block);
  bool FirstAc(const HuffmanTable& ac, uint64_t* nonZero);
  bool RefineAc(const HuffmanTable& ac, uint64_t* nonZero);

  // Entropy-coded bits, read ahead into a 64-bit buffer: stuffed bytes
  // undone; a marker stops the bits and is kept in marker_. A read that
  // needs more bits than are left takes all that are left and fails, so
  // that a fault is placed where reading bit by bit would place it.
  int Bit() {
    if (nbits_ == 0) Refill();
    if (nbits_ == 0) {
      Fail();
      return -1;
    }
    const int bit = static_cast<int>(bits_ >> 63);
    Consume(1);
    return bit;
  }
  bool Receive(int n, uint32_t* out) {
    if (nbits_ < n) Refill();
    if (nbits_ < n) return Fail();
    *out = n ? static_cast<uint32_t>(bits_ >> (64 - n)) : 0;
    Consume(n);
    return true;
  }
  int Decode(const HuffmanTable& t) {
    if (nbits_ < 16) Refill();
    const uint16_t fast = t.fast[bits_ >> (64 - kFastBits)];
    const int length = fast >> 8;
    if (!fast || length > nbits_) return DecodeSlow(t);
    Consume(length);
    return fast & 0xFF;
  }
  int DecodeSlow(const HuffmanTable& t);
  bool ToMarker();
  void Refill();
  void Consume(int n) {
    bits_ <<= n;
    extra_ <<= n;
    nbits_ -= n;
  }
  bool Fail() {
    Consume(nbits_);
    markerAhead_ = 0;
    return false;
  }
  // The offset just past the byte that holds the last bit taken.
  uint64_t Position() const;

  CContentStream stream_;
  Stage stage_ = Stage::kStart;
  ContentCheckResult result_;
  int pending_ = -1;  // a marker read at the end of a scan
  bool skim_ = false;

  uint64_t bits_ = 0;   // the next bits from the top, zeros after them
  int nbits_ = 0;       // bits in bits_
  uint64_t extra_ = 0;  // in the 8 bits of each byte in bits_: bytes of stuffing it took beyond one
  bool dry_ = false;    // the source ended or failed
  uint64_t markerAhead_ = 0;  // bytes of a marker (or of 0xFF at the end) read before the bits reach it
  int marker_ = -1;

  HuffmanTable tables_[2][4];
  std::vector<Component> components_;
  bool frameKnown_ = false;
  bool progressive_ = false;
  bool sawScan_ = false;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t mcusWide_ = 0;
  uint32_t mcusHigh_ = 0;
  uint32_t restartInterval_ = 0;

  // The scan being decoded.
  std::vector<uint32_t> scan_;  // indices into components_
  uint32_t ss_ = 0;
  uint32_t se_ = 63;
  uint32_t ah_ = 0;
  uint32_t eobRun_ = 0;
  uint64_t units_ = 0;
  uint64_t unit_ = 0;
  uint32_t blockInUnit_ = 0;
  uint32_t restartNumber_ = 0;
};

}  // namespace qm::raw
