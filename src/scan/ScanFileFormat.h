// The layout of a saved scan file (.qms). All integers little-endian.
//
//   header (32 bytes, below)
//   payload: the encoded scan (ScanEncoder.h), deflated when the flag says so
//   SHA-256 of the header and the payload (32 bytes)
//
// The payload is a sequence of sections { varint tag, varint length, bytes };
// a reader skips sections it does not know, so later versions can add some
// without changing the format version. A new version number means older
// readers must refuse the file.
#pragma once

#include <cstdint>

namespace qm {

constexpr uint8_t kScanFileMagic[8] = {'Q', 'M', 'S', 'C', 'A', 'N', 0x1A, 0x0A};
// Version 2 added the evidence section; version 1 files are still read
// (they have none).
constexpr uint32_t kScanFileVersion = 2;
constexpr uint32_t kScanFileDeflated = 0x1;

constexpr uint32_t kScanFileHeaderSize = 32;
constexpr uint32_t kScanFileChecksumSize = 32;

// Header fields by offset.
constexpr uint32_t kHeaderVersion = 8;     // uint32
constexpr uint32_t kHeaderFlags = 12;      // uint32
constexpr uint32_t kHeaderStoredSize = 16;  // uint64: payload bytes in the file
constexpr uint32_t kHeaderPayloadSize = 24;  // uint64: payload bytes once inflated

// A payload larger than this is refused before anything is allocated for
// it; a tree of ten million files stays well below.
constexpr uint64_t kMaxPayloadSize = 1ull << 30;

enum ScanSection : uint8_t {
  SECTION_SOURCE = 1,
  SECTION_PARTITIONS = 2,
  SECTION_UNREADABLE = 3,
  SECTION_TREE = 4,
  SECTION_SAVED = 5,
  SECTION_EVIDENCE = 6,  // ScanEvidence.h
};

// Which class a saved record or extent list is rebuilt as: the classes the
// engines make, so that the writer and the preview treat a reopened file
// exactly as a freshly found one.
enum SavedRecordKind : uint8_t {
  RECORD_NONE = 0,
  RECORD_TOP = 1,     // CMyFileProperties
  RECORD_COMMON = 2,  // CCommonFileProperties (alternative copies)
  RECORD_FAT = 3,     // CFATFileProperties
  RECORD_NTFS = 4,    // CNTFSFileProperties
  RECORD_RAW = 5,     // CRAWFileProperties
  RECORD_EXFAT = 6,   // CExFATFileProperties
  RECORD_RAW_NAMED = 7,  // CRAWFileProperties named from its metadata: its carved name follows
};

enum SavedRunKind : uint8_t {
  RUNS_NONE = 0,
  RUNS_PLAIN = 1,          // IDataRunList
  RUNS_FAT = 2,            // CFATDataRunList
  RUNS_NTFS = 3,           // CNoneResidentNTFSDataRunList
  RUNS_RAW = 4,            // CRAWDataRunList
  RUNS_NTFS_RESIDENT = 5,  // CResidentNTFSDataRunList
  RUNS_EXFAT = 6,          // CExFATDataRunList
};

// Node flags.
constexpr uint8_t kNodeFileSystemRoot = 0x1;

}  // namespace qm
