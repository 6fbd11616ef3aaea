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
  void Rebind(IContentSource& source) { stream_.Rebind(source); }
  // The outcome once the walk did not pause.
  ContentCheckResult Result() const { return result_; }

private:
  struct HuffmanTable {
    bool defined = false;
    int32_t maxCode[17];     // by code length; -1 when no code has it
    int32_t valueIndex[17];  // index of a length's first value, less its first code
    uint8_t values[256];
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

  // Entropy-coded bits: stuffed bytes undone; a marker stops the bits and
  // is kept in marker_.
  int Bit();
  bool Receive(int n, uint32_t* out);
  int Decode(const HuffmanTable& t);
  bool ToMarker();
  bool FillByte();

  CContentStream stream_;
  Stage stage_ = Stage::kStart;
  ContentCheckResult result_;
  int pending_ = -1;  // a marker read at the end of a scan
  bool skim_ = false;

  uint8_t byte_ = 0;
  int count_ = 0;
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
