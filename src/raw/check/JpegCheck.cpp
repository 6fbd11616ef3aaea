#include "raw/check/JpegCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raw/check/ContentSource.h"

namespace qm::raw {

namespace {

// Progressive pictures keep a bit per coefficient of every block (which
// ones are non-zero); beyond this many blocks the check gives up.
constexpr uint64_t kMaxProgressiveBlocks = uint64_t{1} << 22;

struct HuffmanTable {
  bool defined = false;
  int32_t maxCode[17];    // by code length; -1 when no code has it
  int32_t valueIndex[17]; // index of a length's first value, less its first code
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

// Bits of the entropy-coded data. Stuffed bytes are undone; a marker stops
// the bits and is kept for the caller.
class BitReader {
public:
  explicit BitReader(CContentStream& s) : s_(s) {}
  int Bit() {
    if (count_ == 0 && !FillByte()) return -1;
    --count_;
    return (byte_ >> count_) & 1;
  }
  bool Receive(int n, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const int b = Bit();
      if (b < 0) return false;
      v = (v << 1) | static_cast<uint32_t>(b);
    }
    *out = v;
    return true;
  }
  int Decode(const HuffmanTable& t) {
    int32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
      const int b = Bit();
      if (b < 0) return -1;
      code = (code << 1) | b;
      if (t.maxCode[length] >= code) return t.values[(t.valueIndex[length] + code) & 0xFF];
    }
    return -1;
  }
  // Drops the rest of the byte and reads up to the next marker: true when
  // one follows at once (after fill bytes); its code is then Marker().
  bool ToMarker() {
    count_ = 0;
    if (marker_ >= 0) return true;
    const int b = s_.Next();
    if (b != 0xFF) return false;
    int m = s_.Next();
    while (m == 0xFF) m = s_.Next();
    if (m <= 0) return false;
    marker_ = m;
    return true;
  }
  int Marker() const { return marker_; }
  void ClearMarker() { marker_ = -1; }
  uint64_t Position() const { return s_.Position(); }

private:
  bool FillByte() {
    if (marker_ >= 0) return false;
    const int b = s_.Next();
    if (b < 0) return false;
    if (b == 0xFF) {
      int m = s_.Next();
      while (m == 0xFF) m = s_.Next();
      if (m < 0) return false;
      if (m != 0) {
        marker_ = m;
        return false;
      }
    }
    byte_ = static_cast<uint8_t>(b);
    count_ = 8;
    return true;
  }

  CContentStream& s_;
  uint8_t byte_ = 0;
  int count_ = 0;
  int marker_ = -1;
};

class JpegWalk {
public:
  explicit JpegWalk(IContentSource& source) : stream_(source), bits_(stream_) {}

  ContentCheckResult Run() {
    if (stream_.Next() != 0xFF || stream_.Next() != 0xD8) return Broken();
    int pending = -1;
    for (;;) {
      int m = pending;
      pending = -1;
      if (m < 0) {
        if (stream_.Next() != 0xFF) return Broken();
        m = stream_.Next();
        while (m == 0xFF) m = stream_.Next();
        if (m < 0) return Broken();
      }
      if (m == 0xD9) {
        if (!sawScan_) return Broken();
        return {ContentVerdict::kWhole, stream_.Position()};
      }
      if (m == 0x01) continue;
      if (m == 0x00 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) return Broken();
      const int hi = stream_.Next();
      const int lo = stream_.Next();
      if (hi < 0 || lo < 0) return Broken();
      const uint32_t length = (static_cast<uint32_t>(hi) << 8) | static_cast<uint32_t>(lo);
      if (length < 2) return Broken();
      const uint64_t end = stream_.Position() + length - 2;
      if (end > stream_.Size()) return Broken();
      std::vector<uint8_t> segment;
      if (m == 0xC4 || m == 0xDA || m == 0xDD || (m >= 0xC0 && m <= 0xCF)) {
        segment.resize(length - 2);
        for (uint8_t& b : segment) b = static_cast<uint8_t>(stream_.Next());
      } else {
        stream_.SkipTo(end);
        continue;
      }
      switch (m) {
        case 0xC4:
          if (!DefineTables(segment)) return Broken();
          break;
        case 0xC0:
        case 0xC1:
        case 0xC2:
          if (frameKnown_ || !DefineFrame(segment, m == 0xC2)) return Broken();
          break;
        case 0xDD:
          if (segment.size() != 2) return Broken();
          restartInterval_ = (uint32_t{segment[0]} << 8) | segment[1];
          break;
        case 0xDA: {
          if (!frameKnown_) return Broken();
          if (!DecodeScan(segment)) return Broken();
          sawScan_ = true;
          pending = bits_.Marker();
          bits_.ClearMarker();
          break;
        }
        case 0xC8:
        case 0xCC:
          break;  // reserved, and arithmetic-coding conditioning: nothing to check
        default:
          // Lossless, hierarchical or arithmetic-coded pictures: not judged.
          return {};
      }
    }
  }

private:
  ContentCheckResult Broken() const { return {ContentVerdict::kBroken, stream_.Position()}; }

  bool DefineTables(const std::vector<uint8_t>& s) {
    size_t at = 0;
    while (at < s.size()) {
      const uint8_t tc = s[at] >> 4;
      const uint8_t th = s[at] & 15;
      if (tc > 1 || th > 3 || at + 17 > s.size()) return false;
      const uint8_t* counts = &s[at + 1];
      at += 17;
      HuffmanTable& t = tables_[tc][th];
      int32_t code = 0;
      uint32_t k = 0;
      for (int length = 1; length <= 16; ++length) {
        const uint32_t n = counts[length - 1];
        if (n) {
          t.valueIndex[length] = static_cast<int32_t>(k) - code;
          code += static_cast<int32_t>(n);
          k += n;
          t.maxCode[length] = code - 1;
          if (code > (1 << length)) return false;
        } else {
          t.maxCode[length] = -1;
        }
        code <<= 1;
      }
      if (k > 256 || at + k > s.size()) return false;
      std::memcpy(t.values, &s[at], k);
      at += k;
      t.defined = true;
    }
    return true;
  }

  bool DefineFrame(const std::vector<uint8_t>& s, bool progressive) {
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
      if (blocks > kMaxProgressiveBlocks) return false;
      for (Component& c : components_) c.nonZero.assign(uint64_t{c.blocksWide} * c.blocksHigh, 0);
    }
    frameKnown_ = true;
    return true;
  }

  bool DecodeScan(const std::vector<uint8_t>& s) {
    if (s.empty()) return false;
    const uint32_t n = s[0];
    if (n == 0 || n > 4 || s.size() != 4 + 2 * n) return false;
    std::vector<Component*> scan;
    for (uint32_t i = 0; i < n; ++i) {
      Component* c = nullptr;
      for (Component& k : components_) {
        if (k.id == s[1 + 2 * i]) c = &k;
      }
      if (!c) return false;
      c->dcTable = s[2 + 2 * i] >> 4;
      c->acTable = s[2 + 2 * i] & 15;
      if (c->dcTable > 3 || c->acTable > 3) return false;
      scan.push_back(c);
    }
    ss_ = s[1 + 2 * n];
    se_ = s[2 + 2 * n];
    ah_ = s[3 + 2 * n] >> 4;
    if (progressive_) {
      if (ss_ > se_ || se_ > 63 || (ss_ == 0 && se_ != 0) || (ss_ > 0 && n != 1)) return false;
    } else if (ss_ != 0 || se_ != 63) {
      return false;
    }
    // The tables a scan uses must be defined before it.
    for (const Component* c : scan) {
      const bool dc = !progressive_ || (ss_ == 0 && ah_ == 0);
      const bool ac = !progressive_ || ss_ > 0;
      if (dc && !tables_[0][c->dcTable].defined) return false;
      if (ac && !tables_[1][c->acTable].defined) return false;
    }
    eobRun_ = 0;
    const bool single = n == 1;
    const uint64_t units = single ? uint64_t{scan[0]->usedWide} * scan[0]->usedHigh : uint64_t{mcusWide_} * mcusHigh_;
    uint32_t restartNumber = 0;
    for (uint64_t u = 0; u < units; ++u) {
      if (restartInterval_ && u > 0 && u % restartInterval_ == 0) {
        if (!bits_.ToMarker() || bits_.Marker() != static_cast<int>(0xD0 + restartNumber)) return false;
        bits_.ClearMarker();
        restartNumber = (restartNumber + 1) & 7;
        eobRun_ = 0;
      }
      if (single) {
        Component* c = scan[0];
        const uint64_t block = (u / c->usedWide) * c->blocksWide + u % c->usedWide;
        if (!DecodeBlock(*c, block)) return false;
        continue;
      }
      const uint64_t mx = u % mcusWide_;
      const uint64_t my = u / mcusWide_;
      for (Component* c : scan) {
        for (uint32_t by = 0; by < c->v; ++by) {
          for (uint32_t bx = 0; bx < c->h; ++bx) {
            const uint64_t block = (my * c->v + by) * c->blocksWide + mx * c->h + bx;
            if (!DecodeBlock(*c, block)) return false;
          }
        }
      }
    }
    return bits_.ToMarker();
  }

  bool DecodeBlock(Component& c, uint64_t block) {
    const HuffmanTable& dc = tables_[0][c.dcTable];
    const HuffmanTable& ac = tables_[1][c.acTable];
    uint32_t value = 0;
    if (!progressive_ || (ss_ == 0 && ah_ == 0)) {
      const int t = bits_.Decode(dc);
      if (t < 0 || t > 11 || !bits_.Receive(t, &value)) return false;
      if (progressive_) return true;
      for (int k = 1; k < 64; ++k) {
        const int rs = bits_.Decode(ac);
        if (rs < 0) return false;
        const int r = rs >> 4;
        const int size = rs & 15;
        if (size == 0) {
          if (r != 15) break;
          k += 15;
          continue;
        }
        k += r;
        if (k > 63 || size > 10 || !bits_.Receive(size, &value)) return false;
      }
      return true;
    }
    if (ss_ == 0) return bits_.Bit() >= 0;
    uint64_t& nonZero = c.nonZero[block];
    if (ah_ == 0) return FirstAc(ac, &nonZero);
    return RefineAc(ac, &nonZero);
  }

  bool FirstAc(const HuffmanTable& ac, uint64_t* nonZero) {
    if (eobRun_ > 0) {
      --eobRun_;
      return true;
    }
    uint32_t value = 0;
    for (uint32_t k = ss_; k <= se_; ++k) {
      const int rs = bits_.Decode(ac);
      if (rs < 0) return false;
      const uint32_t r = rs >> 4;
      const int size = rs & 15;
      if (size == 0) {
        if (r < 15) {
          uint32_t extra = 0;
          if (r > 0 && !bits_.Receive(static_cast<int>(r), &extra)) return false;
          eobRun_ = (1u << r) + extra - 1;
          return true;
        }
        k += 15;
        continue;
      }
      k += r;
      if (k > se_ || size > 10 || !bits_.Receive(size, &value)) return false;
      *nonZero |= uint64_t{1} << k;
    }
    return true;
  }

  bool RefineAc(const HuffmanTable& ac, uint64_t* nonZero) {
    uint32_t k = ss_;
    if (eobRun_ == 0) {
      for (; k <= se_; ++k) {
        const int rs = bits_.Decode(ac);
        if (rs < 0) return false;
        int r = rs >> 4;
        const int size = rs & 15;
        if (size != 0) {
          if (size != 1 || bits_.Bit() < 0) return false;
        } else if (r != 15) {
          uint32_t extra = 0;
          if (r > 0 && !bits_.Receive(r, &extra)) return false;
          eobRun_ = (1u << r) + extra;
          break;
        }
        do {
          if (*nonZero & (uint64_t{1} << k)) {
            if (bits_.Bit() < 0) return false;
          } else if (--r < 0) {
            break;
          }
          ++k;
        } while (k <= se_);
        if (size != 0) {
          if (k > se_) return false;
          *nonZero |= uint64_t{1} << k;
        }
      }
    }
    if (eobRun_ > 0) {
      for (; k <= se_; ++k) {
        if ((*nonZero & (uint64_t{1} << k)) && bits_.Bit() < 0) return false;
      }
      --eobRun_;
    }
    return true;
  }

  CContentStream stream_;
  BitReader bits_;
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
  uint32_t ss_ = 0;
  uint32_t se_ = 63;
  uint32_t ah_ = 0;
  uint32_t eobRun_ = 0;
};

}  // namespace

ContentCheckResult CheckJpeg(IContentSource& source) { return JpegWalk(source).Run(); }

}  // namespace qm::raw
