#include "raw/images/TiffFiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "raw/images/FileTIFAnalyser.h"
#include "raw/images/TiffStructure.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint64_t kMakerBytes = 2048;
constexpr uint32_t kMaxTable = 65536;

bool StartsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The type the header's own mark gives, or 0. Canon puts "CR" 2 between
// the header and its first IFD, at 16.
int32_t TypeByHeader(const uint8_t* h) {
  if (h[2] == 'R' || h[2] == 'O') return qm::FILE_TYPE_ORF;
  if (h[2] == 'U') return qm::FILE_TYPE_RW2;
  if (h[0] == 'I' && h[4] == 16 && h[5] == 0 && h[6] == 0 && h[7] == 0 && h[8] == 'C' && h[9] == 'R' && h[10] == 2)
    return qm::FILE_TYPE_CR2;
  return 0;
}

int32_t TypeByMaker(const std::string& maker, TiffStructure& tiff) {
  if (StartsWith(maker, "NIKON")) return qm::FILE_TYPE_NEF;
  if (StartsWith(maker, "PENTAX") || StartsWith(maker, "ASAHI") || StartsWith(maker, "RICOH IMAGING"))
    return qm::FILE_TYPE_PEF;
  if (StartsWith(maker, "Canon")) return qm::FILE_TYPE_CR2;
  if (StartsWith(maker, "OLYMPUS") || StartsWith(maker, "OM Digital")) return qm::FILE_TYPE_ORF;
  if (StartsWith(maker, "SONY")) {
    TiffEntry model;
    std::string name;
    bool r1 = tiff.FindTag(TIFF_MODEL, &model) && tiff.Text(model, &name) && StartsWith(name, "DSC-R1");
    return r1 ? qm::FILE_TYPE_SR2 : qm::FILE_TYPE_ARW;
  }
  return 0;
}

// The type of a TIFF-based file from its header, its tags and its first
// bytes (head); qm::FILE_TYPE_TIF when nothing marks it as a camera's raw file.
int32_t TypeOf(const uint8_t* header, TiffStructure& tiff, ByteSpan head) {
  if (int32_t type = TypeByHeader(header)) return type;
  TiffEntry entry;
  if (tiff.FindTag(TIFF_DNG_VERSION, &entry)) return qm::FILE_TYPE_DNG;
  std::string maker;
  if (tiff.FindTag(TIFF_MAKE, &entry) && tiff.Text(entry, &maker) && !maker.empty()) {
    int32_t type = TypeByMaker(maker, tiff);
    return type ? type : qm::FILE_TYPE_TIF;
  }
  // Some Sony files keep the maker's name only in their maker notes.
  std::string_view all(reinterpret_cast<const char*>(head.data()), head.size());
  return all.find("SONY") != std::string_view::npos ? qm::FILE_TYPE_ARW : qm::FILE_TYPE_TIF;
}

}  // namespace

void TiffFiles::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {'I', 'I', '*', 0});
  Register(list, {'M', 'M', 0, '*'});
  Register(list, {'I', 'I', 'R', 'O'});
  Register(list, {'I', 'I', 'R', 'S'});
  Register(list, {'M', 'M', 'O', 'R'});
  Register(list, {'I', 'I', 'U', 0});
}

int TiffFiles::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  bool bigEndian;
  if (!TiffVariantHeader(s, &bigEndian)) return 0;
  TiffStructure tiff(ByteSpan(s, kSectorSize), bigEndian);
  uint32_t first;
  if (!tiff.FirstIfd(&first) || first < 8) return 0;
  // What the first sector shows of a camera's marks; a file that shows
  // none is typed once it can be read beyond its first sector.
  const int32_t type = TypeOf(s, tiff, ByteSpan(s, kSectorSize));
  record->fileType = type == qm::FILE_TYPE_TIF ? 0 : type;
  return 1;
}

int TiffFiles::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint8_t* header = reader.ByteAt(0, 16);
  bool bigEndian;
  if (!header || !TiffVariantHeader(header, &bigEndian)) return 0;
  const uint64_t limit = CarveLimit(device, record->startSector);
  TiffStructure tiff(&reader, bigEndian);
  const uint64_t headLength = std::min(kMakerBytes, limit);
  const uint8_t* head = reader.ByteAt(0, headLength);
  const int32_t type = TypeOf(header, tiff, head ? ByteSpan(head, headLength) : ByteSpan());
  uint64_t size = 0;
  if (type == qm::FILE_TYPE_TIF) {
    if (!PlainTiffSize(reader, bigEndian, &size)) return 0;
  } else {
    uint32_t first;
    if (!tiff.FirstIfd(&first)) return 0;
    size = tiff.Extent(first, kMaxTable);
  }
  if (size == 0) return 0;
  record->fileType = type;
  record->cut = size > limit;
  record->size = std::min(size, limit);
  return 1;
}
