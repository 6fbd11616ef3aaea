#include "raw/docs/FileOLEAnalyser.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kDifatOffset = 76;
constexpr size_t kEntriesPerSector = 128;
constexpr size_t kDirectoryEntrySize = 128;
constexpr uint64_t kUntypedLimit = 0xA00000;  // 10 MiB

// Compound-file sector n lies right after the 512-byte header.
bool ReadFileSector(IStorageDev* device, uint64_t start, uint32_t n, uint8_t* out) {
  uint64_t sector = start + 1 + static_cast<uint64_t>(n);
  return sector >= start && device->ReadSectors(out, sector, 1);
}

// The UTF-16 name of a directory entry, up to its terminating null.
class EntryNames {
public:
  explicit EntryNames(const uint8_t* directory) : directory_(directory) {}

  bool Is(int entry, std::u16string_view name) const { return Name(entry) == name; }
  bool BeginsWith(int entry, std::u16string_view prefix) const { return Name(entry).substr(0, prefix.size()) == prefix; }
  bool RootClassIsZero() const {
    static const uint8_t kZero[16] = {};
    return std::memcmp(directory_ + 80, kZero, 16) == 0;
  }

private:
  std::u16string Name(int entry) const {
    std::u16string name;
    ByteSpan bytes(directory_ + entry * kDirectoryEntrySize, 64);
    for (size_t i = 0; i < 32; ++i) {
      char16_t c = bytes.Le16At(i * 2);
      if (c == 0) break;
      name.push_back(c);
    }
    return name;
  }

  const uint8_t* directory_;
};

// The kind named by the first four directory entries; a later rule wins.
int32_t KindFromDirectory(const EntryNames& e, uint64_t* size) {
  int32_t type = qm::FILE_TYPE_OLE_UNKNOWN;
  for (int i = 0; i < 4; ++i) {
    if (e.Is(i, u"WordDocument")) type = qm::FILE_TYPE_DOC;
  }
  for (int i = 1; i <= 2; ++i) {
    if (e.Is(i, u"Workbook") || e.Is(i, u"Book")) type = qm::FILE_TYPE_XLS;
  }
  if (e.Is(1, u"PowerPoint Document") || e.Is(2, u"PowerPoint Document") || e.Is(3, u"PowerPoint Document") ||
      e.BeginsWith(1, u"Pictures") || e.Is(1, u"PP40"))
    type = qm::FILE_TYPE_PPT;
  if (e.Is(1, u"Scene")) type = qm::FILE_TYPE_MAX;
  if (e.Is(1, u"VisioDocument")) {
    type = qm::FILE_TYPE_VSD;
    *size += 1024;
  }
  if (e.Is(1, u"PerfectOffice_MAIN") && e.Is(2, u"PerfectOffice_OBJECTS")) {
    type = qm::FILE_TYPE_PERFECT_OFFICE;
    if (e.Is(3, u"\x05SummaryInformation"))
      type = qm::FILE_TYPE_PERFECT_OFFICE_SUMMARY;
    else if (e.RootClassIsZero())
      type = qm::FILE_TYPE_PERFECT_OFFICE_NO_CLASS;
  }
  if (e.Is(1, u"Objects") && e.Is(2, u"Quill") && e.Is(3, u"Escher")) type = qm::FILE_TYPE_PUB;
  if (e.Is(1, u"NativeContent_MAIN")) type = qm::FILE_TYPE_NATIVE_CONTENT;
  if (e.Is(1, u"\x01" u"CompObj") && e.Is(2, u"   19") && e.Is(3, u"   29")) type = qm::FILE_TYPE_MPP;
  if (e.Is(1, u"PropData") && e.Is(2, u"Forms") && e.Is(3, u"Reports")) type = qm::FILE_TYPE_ADP;
  return type;
}

}  // namespace

void FileOLEAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  list.push_back(SignatureEntry{std::vector<uint8_t>(std::begin(kSignature), std::end(kSignature)), this, 0});
}

int FileOLEAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kSignature, sizeof kSignature) != 0) return 0;
  record->fileType = qm::FILE_TYPE_OLE;
  return 1;
}

int FileOLEAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  // Compound-file sectors are taken to be 512 bytes, as on every file a
  // camera or an office program of the card era writes.
  const uint64_t start = record->startSector;
  uint8_t header[kSectorSize];
  if (!device->ReadSectors(header, start, 1)) return 0;
  ByteSpan head(header, kSectorSize);

  uint64_t fatSectors = 0;
  bool haveLast = false;
  uint32_t lastFat = 0;
  for (size_t i = 0; i < kHeaderDifatEntries; ++i) {
    uint32_t entry = head.Le32At(kDifatOffset + i * 4);
    if (entry == kFree) continue;
    ++fatSectors;
    lastFat = entry;
    haveLast = true;
  }
  // The DIFAT chain; each sector must lie beyond the previous one, so the
  // chain cannot loop.
  uint32_t difat = head.Le32At(68);
  uint8_t sector[kSectorSize];
  while (difat != kEndOfChain) {
    if (!ReadFileSector(device, start, difat, sector)) return 0;
    ByteSpan table(sector, kSectorSize);
    for (size_t i = 0; i + 1 < kEntriesPerSector; ++i) {
      uint32_t entry = table.Le32At(i * 4);
      if (entry == kFree) continue;
      ++fatSectors;
      lastFat = entry;
      haveLast = true;
    }
    uint32_t next = table.Le32At((kEntriesPerSector - 1) * 4);
    if (next == kFree || next <= difat) break;
    difat = next;
  }
  // Without any FAT sector the file has no allocation to size it by.
  if (!haveLast) return 0;

  if (!ReadFileSector(device, start, lastFat, sector)) return 0;
  ByteSpan fat(sector, kSectorSize);
  uint64_t used = 0;
  for (size_t i = kEntriesPerSector; i > 0; --i) {
    if (fat.Le32At((i - 1) * 4) != kFree) {
      used = i;
      break;
    }
  }
  uint64_t size = ((fatSectors - 1) * kEntriesPerSector + used) * kSectorSize + kSectorSize;

  if (!ReadFileSector(device, start, head.Le32At(48), sector)) {
    // Untyped: keep it only while it is small enough not to flood the
    // result with junk.
    if (size > kUntypedLimit) return 0;
    record->fileType = qm::FILE_TYPE_OLE_UNKNOWN;
    record->size = size;
    return 1;
  }
  record->fileType = KindFromDirectory(EntryNames(sector), &size);
  record->size = size;
  return 1;
}
