#include "raw/media/FileMP4Analyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint32_t kMaxFtypSize = 4096;
constexpr int kMaxBoxes = 100000;

struct Brand {
  const char* name;  // 4 characters, or fewer for a prefix
  int32_t type;
};

// Brands written by cameras, phones and encoders.
constexpr Brand kBrands[] = {
    {"heic", qm::FILE_TYPE_HEIC}, {"heix", qm::FILE_TYPE_HEIC}, {"heim", qm::FILE_TYPE_HEIC},
    {"heis", qm::FILE_TYPE_HEIC}, {"hevc", qm::FILE_TYPE_HEIC}, {"hevx", qm::FILE_TYPE_HEIC},
    {"hevm", qm::FILE_TYPE_HEIC}, {"hevs", qm::FILE_TYPE_HEIC}, {"avif", qm::FILE_TYPE_AVIF},
    {"avis", qm::FILE_TYPE_AVIF}, {"mif1", qm::FILE_TYPE_HEIF}, {"mif2", qm::FILE_TYPE_HEIF},
    {"msf1", qm::FILE_TYPE_HEIF}, {"crx ", qm::FILE_TYPE_CR3},  {"qt  ", qm::FILE_TYPE_MOV},
    {"3gp", qm::FILE_TYPE_3GP},   {"3g2", qm::FILE_TYPE_3GP},   {"3ge", qm::FILE_TYPE_3GP},
    {"3gg", qm::FILE_TYPE_3GP},   {"3gs", qm::FILE_TYPE_3GP},   {"iso", qm::FILE_TYPE_MP4},
    {"mp41", qm::FILE_TYPE_MP4},  {"mp42", qm::FILE_TYPE_MP4},  {"mp71", qm::FILE_TYPE_MP4},
    {"avc1", qm::FILE_TYPE_MP4},  {"M4V", qm::FILE_TYPE_MP4},   {"M4A ", qm::FILE_TYPE_MP4},
    {"M4B ", qm::FILE_TYPE_MP4},  {"M4P ", qm::FILE_TYPE_MP4},  {"F4V ", qm::FILE_TYPE_MP4},
    {"F4P ", qm::FILE_TYPE_MP4},  {"dash", qm::FILE_TYPE_MP4},  {"MSNV", qm::FILE_TYPE_MP4},
    {"NDAS", qm::FILE_TYPE_MP4},  {"XAVC", qm::FILE_TYPE_MP4},  {"mmp4", qm::FILE_TYPE_MP4},
    {"MP4 ", qm::FILE_TYPE_MP4},  {"caqv", qm::FILE_TYPE_MP4},  {"CAEP", qm::FILE_TYPE_MP4},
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
  bool generic = major == qm::FILE_TYPE_HEIF || major == 0;
  int32_t image = 0, other = 0;
  for (size_t at = 16; at + 4 <= end; at += 4) {
    int32_t t = BrandType(ftyp + at);
    if ((t == qm::FILE_TYPE_HEIC || t == qm::FILE_TYPE_AVIF) && !image) image = t;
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
    type = qm::FILE_TYPE_MOV;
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
