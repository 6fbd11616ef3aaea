/*
 * Recognises RAR archives by their 7-byte marker and sizes them by walking the blocks that follow
 * it. Each block's length comes from its header and, for some types, an added data size. The walk
 * stops at the first block that does not parse, which in an archive that ends properly is the
 * end-of-archive block. An unreadable block, or a first block that does not parse, rejects the
 * file.
 */
#include "raw/docs/FileRARAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint8_t kSignature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint8_t kEndOfArchive[7] = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};

// kInvalid means the bytes were read but do not form a block; kUnreadable means the reader could
// not supply them.
enum class Block { kValid, kInvalid, kUnreadable };

// Tests the block at offset (CRC 16, type 8, flags 16, header size 16,
// then type-dependent fields) and gives its whole length.
Block ReadBlock(ByteWindowReader& reader, uint64_t offset, uint64_t* length) {
  const uint8_t* p = reader.ByteAt(offset, 7);
  if (!p) return Block::kUnreadable;
  uint8_t type = p[2];
  // The header size is little-endian in bytes 5 and 6; requiring it above 6 makes every valid
  // block move the walk forward, so the loop cannot stall.
  uint16_t headerSize = static_cast<uint16_t>(p[5] | (p[6] << 8));
  if (headerSize <= 6) return Block::kInvalid;
  uint32_t extra = 0;
  switch (type) {
    case 0x73:  // archive header
      if (headerSize < 10) return Block::kInvalid;
      *length = headerSize;
      return Block::kValid;
    case 0x74: {  // file header: packed data follows
      const uint8_t* f = reader.ByteAt(offset, 16);
      if (!f) return Block::kUnreadable;
      ByteSpan file(f, 16);
      uint32_t packed = file.Le32At(7);
      // The packed size at byte 7 may not exceed the unpacked size at byte 11, and byte 15 must be
      // below 5.
      if (packed > file.Le32At(11) || f[15] >= 5) return Block::kInvalid;
      *length = static_cast<uint64_t>(headerSize) + packed;
      return Block::kValid;
    }
    case 0x75: {  // old-style comment
      uint16_t comment = 0;
      if (!reader.Le16(offset + 7, &comment)) return Block::kUnreadable;
      *length = static_cast<uint64_t>(headerSize) + comment;
      return Block::kValid;
    }
    case 0x76:
      *length = headerSize;
      return Block::kValid;
    case 0x77: {  // old-style subblock
      const uint8_t* s = reader.ByteAt(offset, 14);
      if (!s) return Block::kUnreadable;
      if (s[13] != 0) return Block::kInvalid;
      *length = static_cast<uint64_t>(headerSize) + ByteSpan(s, 14).Le32At(7);
      return Block::kValid;
    }
    case 0x78:
    case 0x7A:
    case 0x7B:
      if (headerSize < 10) return Block::kInvalid;
      // These types add a 32-bit data size, read at byte 7, to the header size.
      if (!reader.Le32(offset + 7, &extra)) return Block::kUnreadable;
      *length = static_cast<uint64_t>(headerSize) + extra;
      return Block::kValid;
    default:
      return Block::kInvalid;
  }
}

}  // namespace

void FileRARAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  list.push_back(SignatureEntry{std::vector<uint8_t>(kSignature, kSignature + 7), this, 0});
}

int FileRARAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kSignature, sizeof kSignature) != 0) return 0;
  record->fileType = qm::FILE_TYPE_RAR;
  return 1;
}

int FileRARAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t length = 0;
  // The first block after the marker must parse, or the file is rejected; position then points
  // past it.
  if (ReadBlock(reader, sizeof kSignature, &length) != Block::kValid) return 0;
  uint64_t position = sizeof kSignature + length;
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  while (position <= limit) {
    Block block = ReadBlock(reader, position, &length);
    if (block == Block::kUnreadable) return 0;
    // Position stays at the start of the block that failed, so that block is not counted in the
    // size.
    if (block == Block::kInvalid) break;
    position += length;
  }
  // The usual end-of-archive block is too short to pass as a block above.
  const uint8_t* end = reader.ByteAt(position, sizeof kEndOfArchive);
  // The fixed end block has type 0x7B and header size 7, below the 10 that type needs, so
  // ReadBlock refused it and it is added here.
  if (end && std::memcmp(end, kEndOfArchive, sizeof kEndOfArchive) == 0) position += sizeof kEndOfArchive;
  record->size = position;
  return 1;
}
