#include "fs/exfat/ExfatDirectorySector.h"

#include <array>

#include "fs/exfat/ExfatFileEntry.h"
#include "fs/fat/FATDirEntry.h"
#include "raw/FileTypeTable.h"
#include "storage/IStorageDev.h"

namespace qm::exfat {

namespace {

constexpr size_t kEntriesPerSector = kSectorSize / kExfatEntrySize;
constexpr uint64_t kMaxUpcaseBytes = 131070;
// One bit per cluster of at most 2^32 clusters.
constexpr uint64_t kMaxBitmapBytes = (uint64_t{1} << 32) / 8;

bool IsBitmapEntry(ByteSpan e) {
  const uint32_t first = e.Le32At(20);
  const uint64_t length = e.Le64At(24);
  return e.U8At(1) <= 1 && first >= 2 && length > 0 && length <= kMaxBitmapBytes;
}

bool IsUpcaseEntry(ByteSpan e) {
  const uint32_t first = e.Le32At(20);
  const uint64_t length = e.Le64At(24);
  return first >= 2 && length > 0 && length <= kMaxUpcaseBytes && length % 2 == 0;
}

std::wstring ExtensionOf(const std::u16string& name) {
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? std::wstring() : WideFromUtf16(name.substr(dot + 1));
}

// Every entry type exFAT defines (in use or deleted) has a type code of 0
// to 5 in its low five bits.
bool IsEntryTypeOrEnd(uint8_t type) { return (type & 0x1F) <= 5; }

// Whether one of the sixteen entries of the sector at data is of a type
// ClassifyExfatDirectorySector looks at; most sectors of file data have
// none.
bool HasEntryOfInterest(const uint8_t* data) {
  static const auto kInteresting = [] {
    std::array<bool, 256> t{};
    for (uint8_t type : {uint8_t{EXFAT_ENTRY_FILE}, uint8_t{EXFAT_ENTRY_FILE & ~kExfatInUse},
                         uint8_t{EXFAT_ENTRY_BITMAP}, uint8_t{EXFAT_ENTRY_UPCASE}, uint8_t{EXFAT_ENTRY_LABEL}})
      t[type] = true;
    return t;
  }();
  bool any = false;
  for (size_t i = 0; i < kEntriesPerSector; ++i) any |= kInteresting[data[i * kExfatEntrySize]];
  return any;
}

}  // namespace

// Every sector of a directory before its end starts with an entry, and the
// next is an entry too or the end. Both lie in the sector's first 64
// bytes, which the scan has in the processor's cache already: the test
// turns away 96 in 100 sectors of random file data before the sixteen
// entries, spread over the whole sector, are looked at.
bool MayBeExfatDirectorySector(const uint8_t* data) {
  return data[0] != EXFAT_ENTRY_END && IsEntryTypeOrEnd(data[0]) && IsEntryTypeOrEnd(data[kExfatEntrySize]);
}

bool ReadExfatLabel(ByteSpan entry, std::wstring* out) {
  const uint8_t count = entry.U8At(1);
  if (count > 15 || !entry.Has(0, kExfatEntrySize)) return false;
  std::u16string units;
  for (size_t i = 0; i < count; ++i) {
    const char16_t unit = static_cast<char16_t>(entry.Le16At(2 + 2 * i));
    if (unit == 0) break;
    units.push_back(unit);
  }
  *out = WideFromUtf16(units);
  return true;
}

ExfatDirectorySector ClassifyExfatDirectorySector(ByteSpan bytes) {
  ExfatDirectorySector out;
  if (bytes.Has(0, kSectorSize) && !(MayBeExfatDirectorySector(bytes.data()) && HasEntryOfInterest(bytes.data()))) return out;
  for (size_t i = 0; i < kEntriesPerSector;) {
    const size_t offset = i * kExfatEntrySize;
    const ByteSpan entry = bytes.Slice(offset, kExfatEntrySize);
    if (entry.empty()) break;
    const uint8_t type = entry.U8At(0);
    if ((type | kExfatInUse) == EXFAT_ENTRY_FILE) {
      ExfatFileEntry file;
      if (const size_t length = ReadExfatFileEntry(bytes, offset, &file)) {
        ++out.sets;
        if (file.deleted) ++out.deletedSets;
        if (file.IsDirectory()) {
          if (file.firstCluster >= 2) out.folderClusters.push_back(file.firstCluster);
        } else if (file.firstCluster >= 2 && file.dataLength > 0) {
          const int32_t t = GetFileTypeTable().CodeFromExtension(ExtensionOf(file.name));
          if (t > 0) out.files.push_back(ExfatCarvableEntry{t, file.firstCluster});
        }
        i += length / kExfatEntrySize;
        continue;
      }
    } else if (type == EXFAT_ENTRY_BITMAP) {
      out.bitmapEntry = out.bitmapEntry || IsBitmapEntry(entry);
    } else if (type == EXFAT_ENTRY_UPCASE) {
      out.upcaseEntry = out.upcaseEntry || IsUpcaseEntry(entry);
    } else if (type == EXFAT_ENTRY_LABEL && !out.hasLabel) {
      out.hasLabel = ReadExfatLabel(entry, &out.label);
    }
    ++i;
  }
  return out;
}

}  // namespace qm::exfat
