#include "raw/images/FileTIFAnalyser.h"

#include <algorithm>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"
#include "raw/images/TiffStructure.h"

namespace {

constexpr size_t kMaxEntries = 512;

}  // namespace

void FileTIFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {'M', 'M', 0, '*'});
  Register(list, {'I', 'I', '*', 0});
}

int FileTIFAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  bool bigEndian;
  if (!TiffHeader(s, &bigEndian)) return 0;
  record->fileType = GetType();
  return 1;
}

bool PlainTiffSize(ByteWindowReader& reader, bool bigEndian, uint64_t* size) {
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  TiffStructure tiff(&reader, bigEndian);
  uint32_t first, next;
  std::vector<TiffEntry> ifd;
  if (!tiff.FirstIfd(&first) || !tiff.ReadIfd(first, kMaxEntries, &ifd, &next)) return false;
  if (uint64_t{first} + 2 + ifd.size() * 12 + 4 > limit) return false;
  // A strip table longer than a file of the largest size could hold, or
  // than a million strips, is not a real one.
  const uint32_t maxTable = static_cast<uint32_t>(std::min<uint64_t>(limit / 4, 1u << 20));
  uint64_t sum, end;
  tiff.StripSpan(ifd, maxTable, &sum, &end);
  // Writers such as libtiff put the directory after the image data: the
  // file ends with its directories and their values, not with the strips.
  *size = std::max({sum, end, tiff.Extent(first, maxTable)});
  return *size > 0;
}

int FileTIFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  const uint8_t* head = r.ByteAt(0, 4);
  if (!head) return 0;
  bool bigEndian;
  if (!TiffHeader(head, &bigEndian)) return 1;  // not ours after all: left unsized
  uint64_t size;
  if (!PlainTiffSize(r, bigEndian, &size)) return 0;
  record->size = size;
  return 1;
}
