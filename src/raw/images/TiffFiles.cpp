#include "raw/images/TiffFiles.h"

#include <cstring>
#include <string>
#include <string_view>

#include "raw/ByteWindowReader.h"
#include "raw/images/FileTIFAnalyser.h"
#include "raw/images/TiffStructure.h"
#include "storage/IStorageDev.h"

namespace {

constexpr int32_t kCR2 = 69;
constexpr int32_t kDNG = 70;
constexpr int32_t kARW = 71;
constexpr int32_t kSR2 = 72;
constexpr int32_t kTIF = 59;
constexpr size_t kMakerBytes = 2048;
constexpr size_t kTreeBytes = 8192;
constexpr uint32_t kMaxTable = 2048;

const uint8_t kLittleEndian[] = {'I', 'I', '*', 0};

bool StartsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

}  // namespace

void TiffFiles::RegisterSignatures(std::vector<SignatureEntry>& list) {
  if (GetType() == kCR2) {
    Register(list, {'I', 'I', '*', 0, 0x10});
  } else {
    Register(list, {'I', 'I', '*', 0});
  }
}

int TiffFiles::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(s, kLittleEndian, sizeof(kLittleEndian)) != 0) return 0;
  if (GetType() == kCR2) {
    if (s[4] != 0x10) return 0;
    // Without "CR" 2 the type stays unset and the file is not shown.
    if (s[8] == 'C' && s[9] == 'R' && s[10] == 2 && Le32(s + 4) >= 8) record->fileType = kCR2;
    return 1;
  }
  if (Le32(s + 4) < 8) return 0;
  TiffStructure tiff(ByteSpan(s, kSectorSize), false);
  TiffEntry make;
  if (tiff.FindTag(TIFF_MAKE, &make)) record->fileType = GetType();
  return 1;
}

int32_t TiffFiles::TypeByMaker(const uint8_t* head, size_t length) const {
  TiffStructure tiff(ByteSpan(head, length), false);
  TiffEntry make, model;
  std::string maker, name;
  if (tiff.FindTag(TIFF_MAKE, &make) && tiff.Text(make, &maker) && !maker.empty()) {
    if (StartsWith(maker, "SONY")) {
      bool r1 = tiff.FindTag(TIFF_MODEL, &model) && tiff.Text(model, &name) && StartsWith(name, "DSC-R1");
      return r1 ? kSR2 : kARW;
    }
    if (StartsWith(maker, "Canon")) return kDNG;
    return 0;
  }
  std::string_view all(reinterpret_cast<const char*>(head), length);
  return all.find("SONY") != std::string_view::npos ? kARW : 0;
}

int TiffFiles::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  if (GetType() != kCR2) {
    const uint8_t* head = r.ByteAt(0, kMakerBytes);
    if (!head) return 0;
    if (int32_t type = TypeByMaker(head, kMakerBytes)) record->fileType = type;
  }
  if (!r.ByteAt(0, kTreeBytes)) return 0;
  TiffStructure tiff(&r, false);
  uint32_t first;
  if (!tiff.FirstIfd(&first)) return 0;
  uint64_t size = tiff.Extent(first, kMaxTable);
  if (size == 0) return 0;
  record->size = size;
  // A little-endian TIFF that names no camera maker is a plain TIFF; the
  // raw analysers come first for such files, so they keep it visible.
  if (GetType() != kCR2 && record->fileType == 0) {
    uint64_t plain;
    if (PlainTiffSize(r, false, &plain)) {
      record->fileType = kTIF;
      record->size = plain;
    }
  }
  return 1;
}
