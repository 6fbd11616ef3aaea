/*
 * Walk runs a stage machine. After the start marker, Segment reads markers and passes table,
 * frame, restart-interval and scan headers to their parsers, and each scan is then either skimmed
 * for markers or decoded block by block. Decoding draws bits through Refill's 64-bit buffer, which
 * stops at markers and counts stuffing so that Position can give a fault's byte offset. A frame
 * must precede every scan, and a scan's tables must precede it. A scan's progress lives in unit_,
 * blockInUnit_ and eobRun_, so a walk paused between blocks resumes exactly there.
 */
#include "raw/check/JpegWalker.h"

#include <algorithm>
#include <cstring>

namespace qm::raw {

namespace {

// Progressive pictures keep a bit per coefficient of every block (which
// ones are non-zero); beyond this many blocks the walk gives up.
constexpr uint64_t kMaxProgressiveBlocks = uint64_t{1} << 22;

}  // namespace

// Stores the verdict with the offset just past the last byte taken and ends the walk; the false it
// returns is what Walk passes on as "not paused".
bool CJpegWalker::Finish(ContentVerdict verdict) {
  result_ = {verdict, Position()};
  stage_ = Stage::kDone;
  return false;
}

// The stage outlives the call: a paused walk resumes inside its scan, and a finished one returns
// false at once without reading.
bool CJpegWalker::Walk(uint64_t pauseAt) {
  if (stage_ == Stage::kStart) {
    if (stream_.Next() != 0xFF || stream_.Next() != 0xD8) return Finish(ContentVerdict::kBroken);
    stage_ = Stage::kSegments;
  }
  while (stage_ != Stage::kDone) {
    if (stage_ == Stage::kSegments) {
      Segment();
      continue;
    }
    // Skimming never pauses, so pauseAt only bounds a decoded scan.
    const int scan = skim_ ? SkimScan() : ContinueScan(pauseAt);
    if (scan < 0) return true;
    if (scan == 0) return Finish(ContentVerdict::kBroken);
    sawScan_ = true;
    // The marker that ended the scan goes to Segment through pending_; marker_ is cleared because
    // Refill and ToMarker would otherwise stay stopped at it in the next scan.
    pending_ = marker_;
    marker_ = -1;
    stage_ = Stage::kSegments;
  }
  return false;
}

// Walk calls this until it sets the stage to kScan or kDone; its own return value is not used
// there.
bool CJpegWalker::Segment() {
  int m = pending_;
  pending_ = -1;
  if (m < 0) {
    if (stream_.Next() != 0xFF) return Finish(ContentVerdict::kBroken);
    m = stream_.Next();
    while (m == 0xFF) m = stream_.Next();
    if (m < 0) return Finish(ContentVerdict::kBroken);
  }
  // An end marker before any scan leaves a picture with no data, so it counts as broken.
  if (m == 0xD9) return Finish(sawScan_ ? ContentVerdict::kWhole : ContentVerdict::kBroken);
  // This marker has no length field.
  if (m == 0x01) return true;
  // Stuffing, a second start marker or a restart marker cannot stand between segments.
  if (m == 0x00 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) return Finish(ContentVerdict::kBroken);
  const int hi = stream_.Next();
  const int lo = stream_.Next();
  if (hi < 0 || lo < 0) return Finish(ContentVerdict::kBroken);
  // The big-endian length counts its own two bytes, so 2 is an empty segment and anything less is
  // impossible.
  const uint32_t length = (static_cast<uint32_t>(hi) << 8) | static_cast<uint32_t>(lo);
  if (length < 2) return Finish(ContentVerdict::kBroken);
  const uint64_t end = stream_.Position() + length - 2;
  if (end > stream_.Size()) return Finish(ContentVerdict::kBroken);
  // Only tables, frames, restart intervals and scan headers matter to decoding; the rest are
  // skipped unread. The range holds every frame kind, so those not handled below reach the
  // default.
  if (!(m == 0xC4 || m == 0xDA || m == 0xDD || (m >= 0xC0 && m <= 0xCF))) {
    stream_.SkipTo(end);
    return true;
  }
  std::vector<uint8_t> segment(length - 2);
  for (uint8_t& b : segment) b = static_cast<uint8_t>(stream_.Next());
  switch (m) {
    case 0xC4:
      if (!DefineTables(segment)) return Finish(ContentVerdict::kBroken);
      return true;
    case 0xC0:
    case 0xC1:
    case 0xC2:
      // A second frame header is broken; C0 and C1 decode alike, and C2 turns on the progressive
      // rules.
      if (frameKnown_ || !DefineFrame(segment, m == 0xC2)) return Finish(ContentVerdict::kBroken);
      return true;
    case 0xDD:
      if (segment.size() != 2) return Finish(ContentVerdict::kBroken);
      // An interval of 0 turns restart checks off.
      restartInterval_ = (uint32_t{segment[0]} << 8) | segment[1];
      return true;
    case 0xDA:
      if (!frameKnown_ || !StartScan(segment)) return Finish(ContentVerdict::kBroken);
      stage_ = Stage::kScan;
      return true;
    case 0xC8:
    case 0xCC:
      return true;  // reserved, and arithmetic-coding conditioning: nothing to check
    default:
      // Lossless, hierarchical or arithmetic-coded pictures: not judged.
      return Finish(ContentVerdict::kUnknown);
  }
}

// One segment may hold several tables, each a class (0 DC, 1 AC) and id (0 to 3) byte, 16 code
// counts by length, then the values; a table defined again replaces the old one. Codes are
// canonical: each length takes the next codes in order, then the running code doubles.
bool CJpegWalker::DefineTables(const std::vector<uint8_t>& s) {
  size_t at = 0;
  while (at < s.size()) {
    const uint8_t tc = s[at] >> 4;
    const uint8_t th = s[at] & 15;
    if (tc > 1 || th > 3 || at + 17 > s.size()) return false;
    const uint8_t* counts = &s[at + 1];
    at += 17;
    HuffmanTable& t = tables_[tc][th];
    std::memset(t.fast, 0, sizeof t.fast);
    int32_t code = 0;
    uint32_t k = 0;
    // Short codes go into the fast table by their value's index, filled in
    // with the values once they are read.
    uint16_t shortCodes[1 << kFastBits];
    for (int length = 1; length <= 16; ++length) {
      const uint32_t n = counts[length - 1];
      if (n) {
        // A code of this length finds its value at values[valueIndex + code]. Example: after 3
        // codes of length 2 (k = 3), 3 codes of length 3 start at code 6, so valueIndex is -3 and
        // code 6 gives values[3].
        t.valueIndex[length] = static_cast<int32_t>(k) - code;
        // More codes than the length can hold make the table unusable.
        if (code + static_cast<int32_t>(n) > (1 << length)) return false;
        // A code of length L up to kFastBits owns every slot that begins with it, 2^(kFastBits -
        // L) of them: the 2-bit code 01 fills slots 128 to 255.
        for (uint32_t i = 0; length <= kFastBits && i < n; ++i) {
          const uint32_t first = static_cast<uint32_t>(code + static_cast<int32_t>(i)) << (kFastBits - length);
          for (uint32_t j = 0; j < (1u << (kFastBits - length)); ++j) {
            t.fast[first + j] = static_cast<uint16_t>(length << 8);
            shortCodes[first + j] = static_cast<uint16_t>((k + i) & 0xFF);
          }
        }
        code += static_cast<int32_t>(n);
        k += n;
        t.maxCode[length] = code - 1;
      } else {
        t.maxCode[length] = -1;
      }
      code <<= 1;
    }
    // At most 256 values, all inside the segment.
    if (k > 256 || at + k > s.size()) return false;
    std::memcpy(t.values, &s[at], k);
    // Only slots with a non-zero fast entry read shortCodes, so its other entries are never used.
    for (uint32_t i = 0; i < (1u << kFastBits); ++i) {
      if (t.fast[i]) t.fast[i] |= t.values[shortCodes[i]];
    }
    at += k;
    t.defined = true;
  }
  return true;
}

// The precision byte is not checked.
bool CJpegWalker::DefineFrame(const std::vector<uint8_t>& s, bool progressive) {
  if (s.size() < 6) return false;
  height_ = (uint32_t{s[1]} << 8) | s[2];
  width_ = (uint32_t{s[3]} << 8) | s[4];
  const uint32_t n = s[5];
  // A height of 0 is given later by a DNL segment: not judged here.
  if (width_ == 0 || height_ == 0 || n == 0 || n > 4 || s.size() < 6 + 3 * n) return false;
  uint32_t hmax = 1, vmax = 1;
  for (uint32_t i = 0; i < n; ++i) {
    Component c;
    c.id = s[6 + 3 * i];
    c.h = s[7 + 3 * i] >> 4;
    c.v = s[7 + 3 * i] & 15;
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
    hmax = std::max<uint32_t>(hmax, c.h);
    vmax = std::max<uint32_t>(vmax, c.v);
    components_.push_back(c);
  }
  // MCU grid, rounded up: a 100x75 picture whose first component samples 2x2 and the others 1x1
  // has 7x5 MCUs; the first component gets 14x10 grid blocks of which 13x10 cover the picture,
  // each other 7x5 of 7x5.
  mcusWide_ = (width_ + 8 * hmax - 1) / (8 * hmax);
  mcusHigh_ = (height_ + 8 * vmax - 1) / (8 * vmax);
  uint64_t blocks = 0;
  for (Component& c : components_) {
    c.blocksWide = mcusWide_ * c.h;
    c.blocksHigh = mcusHigh_ * c.v;
    c.usedWide = ((width_ * c.h + hmax - 1) / hmax + 7) / 8;
    c.usedHigh = ((height_ * c.v + vmax - 1) / vmax + 7) / 8;
    blocks += uint64_t{c.blocksWide} * c.blocksHigh;
  }
  progressive_ = progressive;
  if (progressive) {
    // Over the cap the frame is refused, which Segment reports as broken.
    if (blocks > kMaxProgressiveBlocks) return false;
    for (Component& c : components_) c.nonZero.assign(uint64_t{c.blocksWide} * c.blocksHigh, 0);
  }
  frameKnown_ = true;
  return true;
}

// The header is a component count, a selector and table byte for each, then Ss, Se and the Ah/Al
// byte, whose Al is not used.
bool CJpegWalker::StartScan(const std::vector<uint8_t>& s) {
  if (s.empty()) return false;
  const uint32_t n = s[0];
  if (n == 0 || n > 4 || s.size() != 4 + 2 * n) return false;
  scan_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t found = ~0u;
    for (uint32_t k = 0; k < components_.size(); ++k) {
      // A selector naming no frame component leaves found unset and refuses the scan.
      if (components_[k].id == s[1 + 2 * i]) found = k;
    }
    if (found == ~0u) return false;
    Component& c = components_[found];
    c.dcTable = s[2 + 2 * i] >> 4;
    c.acTable = s[2 + 2 * i] & 15;
    if (c.dcTable > 3 || c.acTable > 3) return false;
    scan_.push_back(found);
  }
  ss_ = s[1 + 2 * n];
  se_ = s[2 + 2 * n];
  ah_ = s[3 + 2 * n] >> 4;
  if (progressive_) {
    // A progressive scan holds either DC only (Ss = Se = 0, possibly interleaved) or one
    // component's AC band; a sequential scan covers all 64 coefficients.
    if (ss_ > se_ || se_ > 63 || (ss_ == 0 && se_ != 0) || (ss_ > 0 && n != 1)) return false;
  } else if (ss_ != 0 || se_ != 63) {
    return false;
  }
  // The tables a scan uses must be defined before it.
  for (uint32_t k : scan_) {
    const Component& c = components_[k];
    // A DC refinement scan reads raw bits only and needs no DC table.
    const bool dc = !progressive_ || (ss_ == 0 && ah_ == 0);
    const bool ac = !progressive_ || ss_ > 0;
    if (dc && !tables_[0][c.dcTable].defined) return false;
    if (ac && !tables_[1][c.acTable].defined) return false;
  }
  eobRun_ = 0;
  const Component& first = components_[scan_[0]];
  // A one-component scan visits only the blocks that cover the picture; an interleaved one visits
  // every MCU of the grid.
  units_ = n == 1 ? uint64_t{first.usedWide} * first.usedHigh : uint64_t{mcusWide_} * mcusHigh_;
  unit_ = 0;
  blockInUnit_ = 0;
  restartNumber_ = 0;
  return true;
}

// Looks only for 0xFF: FF 00 is stuffing, restart markers must follow D0 to D7 in turn when an
// interval is set, and any other marker ends the scan with its code in marker_. Running out of
// bytes is a fault.
int CJpegWalker::SkimScan() {
  for (;;) {
    const int b = stream_.Next();
    if (b < 0) return 0;
    if (b != 0xFF) continue;
    int m = stream_.Next();
    while (m == 0xFF) m = stream_.Next();
    if (m < 0) return 0;
    if (m == 0) continue;
    if (m < 0xD0 || m > 0xD7) {
      marker_ = m;
      return 1;
    }
    if (restartInterval_ && m != static_cast<int>(0xD0 + restartNumber_)) return 0;
    restartNumber_ = (restartNumber_ + 1) & 7;
  }
}

int CJpegWalker::ContinueScan(uint64_t pauseAt) {
  const bool single = scan_.size() == 1;
  for (; unit_ < units_; ++unit_, blockInUnit_ = 0) {
    // The pause is checked before every unit, and below before every block, so the bytes read stay
    // kPauseMargin short of pauseAt.
    if (stream_.Position() + kPauseMargin >= pauseAt) return -1;
    // At each interval boundary after unit 0, the marker with the next number must follow the data
    // at once: interval 4 wants D0 before unit 4, D1 before unit 8. The blockInUnit_ test keeps a
    // unit resumed mid-way from looking again.
    if (blockInUnit_ == 0 && restartInterval_ && unit_ > 0 && unit_ % restartInterval_ == 0) {
      if (!ToMarker() || marker_ != static_cast<int>(0xD0 + restartNumber_)) return 0;
      marker_ = -1;
      restartNumber_ = (restartNumber_ + 1) & 7;
      // An end-of-band run does not cross a restart.
      eobRun_ = 0;
    }
    if (single) {
      Component& c = components_[scan_[0]];
      // Maps the scan's raster over covering blocks into the grid: with 13 used and 14 grid blocks
      // per row, unit 13 is block 14.
      const uint64_t block = (unit_ / c.usedWide) * c.blocksWide + unit_ % c.usedWide;
      if (!DecodeBlock(c, block)) return 0;
      continue;
    }
    const uint64_t mx = unit_ % mcusWide_;
    const uint64_t my = unit_ / mcusWide_;
    // index counts the MCU's blocks in scan order, each component's v rows of h blocks, so blocks
    // decoded before a pause are passed over.
    uint32_t index = 0;
    for (uint32_t k : scan_) {
      Component& c = components_[k];
      for (uint32_t by = 0; by < c.v; ++by) {
        for (uint32_t bx = 0; bx < c.h; ++bx, ++index) {
          if (index < blockInUnit_) continue;
          if (stream_.Position() + kPauseMargin >= pauseAt) return -1;
          const uint64_t block = (my * c.v + by) * c.blocksWide + mx * c.h + bx;
          if (!DecodeBlock(c, block)) return 0;
          blockInUnit_ = index + 1;
        }
      }
    }
  }
  // After the last unit the data must end at a marker, which Walk hands to Segment.
  return ToMarker() ? 1 : 0;
}

// Only whether the data decodes is checked; no coefficient values are kept.
bool CJpegWalker::DecodeBlock(Component& c, uint64_t block) {
  const HuffmanTable& dc = tables_[0][c.dcTable];
  const HuffmanTable& ac = tables_[1][c.acTable];
  uint32_t value = 0;
  if (!progressive_ || (ss_ == 0 && ah_ == 0)) {
    const int t = Decode(dc);
    // The DC size category must be 0 to 11, and its bits must be there.
    if (t < 0 || t > 11 || !Receive(t, &value)) return false;
    if (progressive_) return true;
    for (int k = 1; k < 64; ++k) {
      const int rs = Decode(ac);
      if (rs < 0) return false;
      const int r = rs >> 4;
      const int size = rs & 15;
      // Size 0 ends the block, except with run 15: that code passes 16 zero coefficients, 15 here
      // and one by the loop.
      if (size == 0) {
        if (r != 15) break;
        k += 15;
        continue;
      }
      k += r;
      // A run past coefficient 63 or an AC size above 10 is refused.
      if (k > 63 || size > 10 || !Receive(size, &value)) return false;
    }
    return true;
  }
  // A DC refinement scan carries one bit per block.
  if (ss_ == 0) return Bit() >= 0;
  uint64_t& nonZero = c.nonZero[block];
  if (ah_ == 0) return FirstAc(ac, &nonZero);
  return RefineAc(ac, &nonZero);
}

// Each code gives a run of zeros and the size of the next coefficient, whose bit in nonZero is set
// for the refinement scans; a size-0 code with run below 15 starts a run of blocks with nothing
// more in this band.
bool CJpegWalker::FirstAc(const HuffmanTable& ac, uint64_t* nonZero) {
  if (eobRun_ > 0) {
    --eobRun_;
    return true;
  }
  uint32_t value = 0;
  for (uint32_t k = ss_; k <= se_; ++k) {
    const int rs = Decode(ac);
    if (rs < 0) return false;
    const uint32_t r = rs >> 4;
    const int size = rs & 15;
    if (size == 0) {
      if (r < 15) {
        uint32_t extra = 0;
        if (r > 0 && !Receive(static_cast<int>(r), &extra)) return false;
        // The run counts this block: r = 2 with extra bits 3 gives 4 + 3 = 7 blocks, so the next 6
        // return at once.
        eobRun_ = (1u << r) + extra - 1;
        return true;
      }
      k += 15;
      continue;
    }
    k += r;
    if (k > se_ || size > 10 || !Receive(size, &value)) return false;
    *nonZero |= uint64_t{1} << k;
  }
  return true;
}

// Each code brings at most one new coefficient, of size 1 with its sign bit; on the way to it,
// every coefficient already non-zero takes a correction bit, and zero ones count down the run.
bool CJpegWalker::RefineAc(const HuffmanTable& ac, uint64_t* nonZero) {
  uint32_t k = ss_;
  if (eobRun_ == 0) {
    for (; k <= se_; ++k) {
      const int rs = Decode(ac);
      if (rs < 0) return false;
      int r = rs >> 4;
      const int size = rs & 15;
      if (size != 0) {
        if (size != 1 || Bit() < 0) return false;
      } else if (r != 15) {
        uint32_t extra = 0;
        if (r > 0 && !Receive(r, &extra)) return false;
        // The current block is not taken off here: the tail below finishes it and takes it from
        // the run.
        eobRun_ = (1u << r) + extra;
        break;
      }
      // r zero coefficients are passed, and the walk stops on the next zero, where the new
      // coefficient goes; with run 15 and no coefficient, it stops on the 16th zero, which the for
      // loop steps past.
      do {
        if (*nonZero & (uint64_t{1} << k)) {
          if (Bit() < 0) return false;
        } else if (--r < 0) {
          break;
        }
        ++k;
      } while (k <= se_);
      if (size != 0) {
        // A new coefficient with no zero left in the band is refused.
        if (k > se_) return false;
        *nonZero |= uint64_t{1} << k;
      }
    }
  }
  // In a run, the rest of the band still carries a correction bit for each coefficient already
  // non-zero.
  if (eobRun_ > 0) {
    for (; k <= se_; ++k) {
      if ((*nonZero & (uint64_t{1} << k)) && Bit() < 0) return false;
    }
    --eobRun_;
  }
  return true;
}

// Reached when the fast slot is empty (a code longer than kFastBits) or holds a code longer than
// the bits left.
int CJpegWalker::DecodeSlow(const HuffmanTable& t) {
  if (t.fast[bits_ >> (64 - kFastBits)]) {
    // A short code, past the bits that are left.
    Fail();
    return -1;
  }
  // Canonical codes of one length are consecutive and lie below every longer code's prefix, so the
  // first length whose maxCode reaches the top bits is the code's length.
  for (int length = kFastBits + 1; length <= 16; ++length) {
    const int32_t code = static_cast<int32_t>(bits_ >> (64 - length));
    if (t.maxCode[length] >= code) {
      // The bits past nbits_ are zeros, not data, so the match is no code.
      if (length > nbits_) {
        Fail();
        return -1;
      }
      Consume(length);
      return t.values[(t.valueIndex[length] + code) & 0xFF];
    }
  }
  // No code: bit by bit the walk would stop after 16 bits.
  if (nbits_ < 16) {
    Fail();
    return -1;
  }
  Consume(16);
  return -1;
}

// Drops the rest of the byte and reads up to the next marker: true when one
// follows at once (after fill bytes); its code is then in marker_.
bool CJpegWalker::ToMarker() {
  // nbits_ % 8 is what remains of a byte partly taken.
  Consume(nbits_ % 8);
  if (nbits_ > 0) {
    // A byte of data before the marker.
    Consume(8);
    return false;
  }
  // The marker, if any, is now read, so none of its bytes stay ahead of Position.
  bits_ = extra_ = 0;
  markerAhead_ = 0;
  // Refill may already have met the marker while filling.
  if (marker_ >= 0) return true;
  if (dry_ || stream_.Next() != 0xFF) return false;
  int m = stream_.Next();
  while (m == 0xFF) m = stream_.Next();
  // The source's end or FF 00 stuffing is no marker.
  if (m <= 0) return false;
  marker_ = m;
  return true;
}

// Takes bytes while a whole one fits (nbits_ up to 56); a marker or the source's end stops it
// until marker_ is cleared or Rebind resets dry_.
void CJpegWalker::Refill() {
  while (nbits_ <= 56 && marker_ < 0 && !dry_) {
    // Eight bytes at once where none is 0xFF, as many as fit.
    if (const uint8_t* p = stream_.Ahead(8)) {
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = (word << 8) | p[i];
      const uint64_t inverted = ~word;
      // Zero-byte test on the inverted word: it fails when some byte is 0xFF, and the byte path
      // below then handles stuffing and markers.
      if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
        // Only the whole bytes that fit go in: with nbits_ = 20, 5 bytes land just below the 20
        // bits held and 3 stay in the stream.
        const int room = (64 - nbits_) / 8;
        bits_ |= (word >> (64 - 8 * room)) << (64 - nbits_ - 8 * room);
        nbits_ += 8 * room;
        stream_.Take(static_cast<size_t>(room));
        continue;
      }
    }
    const uint64_t before = stream_.Position();
    const int b = stream_.Next();
    if (b < 0) {
      dry_ = true;
      return;
    }
    uint64_t extra = 0;
    if (b == 0xFF) {
      int m = stream_.Next();
      // extra counts the bytes this data byte took beyond one: FF 00 gives 1, FF FF 00 gives 2;
      // the cap keeps it inside its 8-bit lane.
      for (; m == 0xFF; m = stream_.Next()) extra = std::min<uint64_t>(extra + 1, 0xFE);
      if (m != 0) {
        // A marker, or the end after 0xFF: read, but not reached yet.
        markerAhead_ = stream_.Position() - before;
        if (m < 0) dry_ = true;
        if (m > 0) marker_ = m;
        return;
      }
      ++extra;
    }
    // The byte goes just below the bits held, its stuffing count into the same lane of extra_.
    bits_ |= uint64_t(b) << (56 - nbits_);
    extra_ |= extra << (56 - nbits_);
    nbits_ += 8;
  }
}

// Takes off the stream's offset the bytes read ahead: the untouched whole bytes in bits_, their
// stuffing, and a marker met early; a byte partly taken counts as read.
uint64_t CJpegWalker::Position() const {
  // The bytes wholly in the buffer, with their stuffing, are not read yet.
  const int whole = nbits_ / 8;
  // Shifting by the bits left of a partly taken byte drops its lane and lines the whole bytes up
  // from the top: with nbits_ = 20, the shift is 4 and two whole bytes remain.
  const uint64_t lanes = extra_ << (nbits_ % 8);
  uint64_t ahead = static_cast<uint64_t>(whole);
  for (int k = 0; k < whole; ++k) ahead += (lanes >> (56 - 8 * k)) & 0xFF;
  return stream_.Position() - ahead - markerAhead_;
}

}  // namespace qm::raw
