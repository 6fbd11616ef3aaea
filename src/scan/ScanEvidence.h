// What a saved scan remembers of the file systems it read, beyond the
// sampled MiB of SourceIdentity: a hash of every metadata region its trees
// came from (boot sectors and the areas up to the first cluster, which hold
// the FATs, folder clusters, MFT records) and of the start of every found
// file. A card reformatted, reused or swapped since the scan differs in
// them even where the samples happen to agree; a file whose start changed
// no longer holds what the scan found.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scan/BuildRootFileNode.h"
#include "scan/Sha256.h"

class CFileNode;
class CFileSystemNode;
class IStorageDev;

namespace qm {

struct MetadataRegion {
  uint64_t firstSector = 0;
  uint64_t sectorCount = 0;
  bool readable = true;  // false when a read failed then (not compared later)
  Sha256Digest digest{};
  bool operator==(const MetadataRegion&) const = default;
};

// The start of a file's data: its first cluster, at most kHeadSectors.
struct FileHead {
  uint64_t sectorCount = 0;
  uint64_t digest = 0;  // the first eight bytes of the SHA-256
  bool operator==(const FileHead&) const = default;
};

struct ScanEvidence {
  bool kept = false;  // false for scans saved before it was kept
  std::vector<MetadataRegion> metadata;  // ascending, apart
  std::map<uint64_t, FileHead> heads;    // by the first sector on the scanned device
  bool operator==(const ScanEvidence&) const = default;
};

// A head is read for every found file: a small one keeps the save quick
// on cards of many thousands of files.
constexpr uint64_t kHeadSectors = 8;
// Regions are hashed in pieces of at most this many sectors, so that a
// difference can be placed; at most kMaxMetadataSectors are kept (the
// first ones: boot areas and FATs, then folders in tree order).
constexpr uint64_t kRegionPieceSectors = 2048;
constexpr uint64_t kMaxMetadataSectors = 1ull << 17;

// Where node's data begins on the scanned device and how many sectors of
// it make its head; false for folders, empty files and sparse starts.
bool FileHeadPlace(const CFileNode* node, uint64_t* first, uint64_t* count);

// Reads the evidence of a scan of device now.
ScanEvidence ReadScanEvidence(IStorageDev* device, const std::vector<FoundPartition>& partitions,
                              const CFileSystemNode* root);

// How the metadata on device differs from the evidence, one sentence each;
// empty when every region that was readable then reads the same now.
std::vector<std::wstring> MetadataDifferences(const ScanEvidence& evidence, IStorageDev* device);

// Whether node's head on device still is what the scan saw: true also when
// nothing is known of it or it cannot be read now (the copy says so then).
bool FileHeadUnchanged(const ScanEvidence& evidence, const CFileNode* node, IStorageDev* device);

}  // namespace qm
