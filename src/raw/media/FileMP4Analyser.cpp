#include "raw/media/FileMP4Analyser.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "storage/IStorageDev.h"

namespace {

constexpr int32_t k3GP = 1;
constexpr int32_t kMOV = 39;
constexpr int32_t kMP4 = 41;
constexpr int32_t kHEIC = 89;
constexpr int32_t kHEIF = 90;
constexpr int32_t kAVIF = 91;
constexpr int32_t kCR3 = 92;

constexpr uint32_t kMaxFtypSize = 4096;
constexpr int kMaxBoxes = 100000;

struct Brand {
  const char* name;  // 4 characters, or fewer for a prefix
  int32_t type;
};

// Brands written by cameras, phones and encoders.
constexpr Brand kBrands[] = {
    {"heic", kHEIC}, {"heix", kHEIC}, {"heim", kHEIC}, {"heis", kHEIC}, {"hevc", kHEIC}, {"hevx", kHEIC},
    {"hevm", kHEIC}, {"hevs", kHEIC}, {"avif", kAVIF}, {"avis", kAVIF}, {"mif1", kHEIF}, {"mif2", kHEIF},
    {"msf1", kHEIF}, {"crx ", kCR3},  {"qt  ", kMOV},  {"3gp", k3GP},   {"3g2", k3GP},   {"3ge", k3GP},
    {"3gg", k3GP},   {"3gs", k3GP},   {"iso", kMP4},   {"mp41", kMP4},  {"mp42", kMP4},  {"mp71", kMP4},
    {"avc1", kMP4},  {"M4V", kMP4},   {"M4A ", kMP4},  {"M4B ", kMP4},  {"M4P ", kMP4},  {"F4V ", kMP4},
    {"F4P ", kMP4},  {"dash", kMP4},  {"MSNV", kMP4},  {"NDAS", kMP4},  {"XAVC", kMP4},  {"mmp4", kMP4},
    {"MP4 ", kMP4},  {"caqv", kMP4},  {"CAEP", kMP4},
};

int32_t BrandType(const uint8_t* brand) {
  for (const Brand& b : kBrands) {
    if (std::memcmp(brand, b.name, std::strlen(b.name)) == 0) return b.type;
  }
  return 0;
}

// Boxes that stand at the top level of a file ("ftyp" only first).
bool TopLevelBox(const uint8_t* type) {
  static const char* const kTypes[] = {"moov", "mdat", "free", "skip", "wide", "meta", "uuid", "moof", "mfra",
                                       "pdin", "styp", "sidx", "ssix", "prft", "emsg", "pnot"};
  for (const char* t : kTypes) {
    if (std::memcmp(type, t, 4) == 0) return true;
  }
  return false;
}

uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The type the brands of an "ftyp" box name, or 0.
int32_t TypeOfBrands(const uint8_t* ftyp, size_t length) {
  if (length < 16 || std::memcmp(ftyp + 4, "ftyp", 4) != 0) return 0;
  const uint32_t size = Be32(ftyp);
  if (size < 16 || size > kMaxFtypSize || size % 4 != 0) return 0;
  const size_t end = std::min<size_t>(size, length);
  int32_t major = BrandType(ftyp + 8);
  // The generic image brands say HEIF; a compatible brand may say which.
  bool generic = major == kHEIF || major == 0;
  int32_t image = 0, other = 0;
  for (size_t at = 16; at + 4 <= end; at += 4) {
    int32_t t = BrandType(ftyp + at);
    if ((t == kHEIC || t == kAVIF) && !image) image = t;
    if (t && !other) other = t;
  }
  if (!generic) return major;
  if (image) return image;
  return major ? major : other;
}

}  // namespace

void FileMP4Analyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x00, 0x00}); }

int FileMP4Analyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (file_.Inside(record->startSector)) return 0;
  int32_t type = TypeOfBrands(sector, kSectorSize);
  if (!type) {
    // QuickTime movies of old begin with their movie or media data box.
    const uint32_t size = Be32(sector);
    if ((std::memcmp(sector + 4, "moov", 4) != 0 && std::memcmp(sector + 4, "mdat", 4) != 0) ||
        (size < 8 && size != 1))
      return 0;
    type = kMOV;
  }
  record->fileType = type;
  return 1;
}

int FileMP4Analyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint64_t position = 0;
  uint64_t walked = 0;  // the end of the boxes seen, not stretched to the limit
  for (int boxes = 0; boxes < kMaxBoxes && position < limit; ++boxes) {
    walked = position;
    const uint8_t* header = reader.ByteAt(position, 8);
    if (!header) break;
    const bool ftyp = position == 0 && std::memcmp(header + 4, "ftyp", 4) == 0;
    if (!ftyp && !TopLevelBox(header + 4)) break;
    uint64_t size = Be32(header);
    if (size == 0) {
      position = limit;  // the last box runs to the end of the file
      break;
    }
    if (size == 1 && (!reader.Be64(position + 8, &size) || size < 16)) break;
    if (size < 8) break;
    if (size > limit - position) {
      position = limit;  // cut off by the device's end or the size limit
      record->cut = true;
      break;
    }
    position += size;
    walked = position;
  }
  if (position == 0) return 0;
  record->size = position;
  file_.Cover(record->startSector, walked);
  return 1;
}
