// TIFF directories (IFDs) read in a file's byte order, either through a
// carved file's window reader or from bytes at hand (the first sector).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/ByteSpan.h"

class ByteWindowReader;

struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint64_t at = 0;  // file offset of the 12-byte entry
};

// The entry of ifd with tag, or null.
const TiffEntry* FindTiffEntry(const std::vector<TiffEntry>& ifd, uint16_t tag);

enum TiffTag : uint16_t {
  TIFF_MAKE = 271,
  TIFF_MODEL = 272,
  TIFF_STRIP_OFFSETS = 273,
  TIFF_STRIP_BYTE_COUNTS = 279,
  TIFF_TILE_OFFSETS = 324,
  TIFF_TILE_BYTE_COUNTS = 325,
  TIFF_SUB_IFDS = 330,
  TIFF_JPEG_OFFSET = 513,
  TIFF_JPEG_LENGTH = 514,
  TIFF_SR2_SUB_IFD_OFFSET = 0x7200,
  TIFF_SR2_SUB_IFD_LENGTH = 0x7201,
  TIFF_KODAK_IFD = 33424,
  TIFF_EXIF_IFD = 34665,
  TIFF_GPS_IFD = 34853,
  TIFF_INTEROP_IFD = 40965,
  TIFF_DNG_VERSION = 50706,
  TIFF_DNG_PRIVATE = 50740,  // Sony: a pointer to the SR2Private IFD
};

class TiffStructure {
public:
  TiffStructure(ByteWindowReader* reader, bool bigEndian) : reader_(reader), bigEndian_(bigEndian) {}
  TiffStructure(ByteSpan bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  bool U16(uint64_t offset, uint16_t* out);
  bool U32(uint64_t offset, uint32_t* out);
  // The first IFD's offset, from the header.
  bool FirstIfd(uint32_t* out) { return U32(4, out); }

  // The entries of the IFD at offset and the offset of the next IFD; false
  // when it cannot be read or has more than maxEntries entries. A partial
  // read keeps the entries up to the first unreadable one (next is then 0).
  bool ReadIfd(uint64_t offset, size_t maxEntries, std::vector<TiffEntry>* entries, uint32_t* next,
               bool partial = false);

  // Bytes taken by an entry's values (0 for an unknown type).
  static uint64_t ValueBytes(const TiffEntry& e);
  // Where the values stand: inside the entry when they fit in four bytes.
  bool ValueOffset(const TiffEntry& e, uint64_t* out);
  // Value index of a BYTE, SHORT or LONG entry.
  bool Value(const TiffEntry& e, uint32_t index, uint32_t* out);
  // The text of an ASCII entry (at most 64 characters, up to its NUL).
  bool Text(const TiffEntry& e, std::string* out);

  // Looks for a tag in the first IFD, the Exif IFD it points to, and the
  // IFD after it, among the entries that can be read.
  bool FindTag(uint16_t tag, TiffEntry* out);

  // The end of everything the IFD tree from firstIfd refers to: the IFDs,
  // values stored outside their entries, strips, tiles, the JPEG preview
  // and Sony's SR2 sub-IFD; next-IFD chains of up to 16 IFDs, sub-IFDs,
  // the Exif, GPS, interoperability, Kodak and SR2Private IFDs, at most 5
  // levels deep; each table read for at most maxTable values.
  uint64_t Extent(uint32_t firstIfd, uint32_t maxTable);
  // Sum of the strip byte counts of one IFD and the end of its last strip.
  bool StripSpan(const std::vector<TiffEntry>& ifd, uint32_t maxTable, uint64_t* sum, uint64_t* end);

private:
  const uint8_t* Bytes(uint64_t offset, size_t length);
  void WalkChain(uint32_t offset, int depth, uint32_t maxTable, uint64_t* end);
  void PairEnds(const std::vector<TiffEntry>& ifd, uint16_t offsetsTag, uint16_t lengthsTag, uint32_t maxTable,
                uint64_t* end, uint64_t* sum);

  ByteWindowReader* reader_ = nullptr;
  ByteSpan bytes_;
  bool bigEndian_;
  int budget_ = 0;  // IFDs a walk may still visit
  // Table values (strips, tiles, sub-IFDs) this object may still read:
  // crafted tables must not keep a carving walk busy for minutes.
  uint64_t valueBudget_ = uint64_t{1} << 22;
};

// "II*\0" or "MM\0*" at the start: sets the byte order.
bool TiffHeader(const uint8_t* bytes, bool* bigEndian);
// A TIFF header or one of the camera variants with another magic number:
// Olympus "IIRO", "IIRS", "MMOR" and Panasonic "IIU\0".
bool TiffVariantHeader(const uint8_t* bytes, bool* bigEndian);
