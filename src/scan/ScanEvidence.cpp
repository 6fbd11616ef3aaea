/*
 * Takes and later checks the hashes that tie a saved scan to the device it came from.
 * CollectRegions picks the metadata sectors worth watching, capped at kMaxMetadataSectors.
 * ReadScanEvidence hashes those regions in pieces and hashes the head of every found file.
 * MetadataDifferences and FileHeadUnchanged rehash the same sectors on the device now and compare.
 * FileHeadPlace is the one rule for where a head lies, used both when saving and when checking, so
 * the two agree. Both tree walks use an explicit stack of "next sibling to visit" entries, so a
 * deep tree costs heap rather than call stack.
 */
#include "scan/ScanEvidence.h"

#include <algorithm>
#include <cstring>

#include "app/TextIds.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/FileNode.h"
#include "scan/SessionText.h"
#include "storage/IStorageDev.h"
#include "storage/SectorRanges.h"

namespace qm {

namespace {

// Reads go in chunks of at most this many sectors, which bounds the buffer whatever the region
// size.
constexpr uint64_t kReadSectors = 128;
constexpr uint64_t kNtfsRecordSectors = 2;
constexpr size_t kRangesNamed = 4;

// SHA-256 of count sectors from first; false when a read failed (its
// sectors count as zeros).
bool HashSectors(IStorageDev* device, uint64_t first, uint64_t count, Sha256Digest* digest) {
  // The buffer holds one chunk: an 8-sector head needs only 8 sectors of memory, a 2048-sector
  // piece 128.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(kReadSectors, count) * kSectorSize));
  Sha256 hash;
  bool readable = true;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min(kReadSectors, count - done);
    // Zeroed before every read, so a failed read hashes as zeros and the digest stays the same for
    // the same failure.
    std::fill(buffer.begin(), buffer.end(), 0);
    // A failed read does not stop the loop: the digest still covers all count sectors, only the
    // result turns false.
    if (!device->ReadSectors(buffer.data(), first + done, n)) readable = false;
    hash.Update(buffer.data(), static_cast<size_t>(n * kSectorSize));
    done += n;
  }
  *digest = hash.Final();
  return readable;
}

// The first eight digest bytes as an integer in host byte order; heads are stored and compared in
// this form only.
uint64_t ShortDigest(const Sha256Digest& d) {
  uint64_t v = 0;
  std::memcpy(&v, d.data(), sizeof v);
  return v;
}

bool IsFatOrExFat(int32_t type) { return type == FS_FAT12 || type == FS_FAT16 || type == FS_FAT32 || type == FS_EXFAT; }

// The regions in the order they matter: each volume's boot sector and the
// area before its first cluster (boot regions, FATs, a FAT16 root folder),
// then MFT records and folder clusters in tree order. Stops at the limit.
SectorRanges CollectRegions(const std::vector<FoundPartition>& partitions, const CFileSystemNode* root) {
  SectorRanges regions;
  uint64_t added = 0;
  // Clips each region so the running total never passes kMaxMetadataSectors: with 131000 sectors
  // already added, a 2048-sector request keeps only 72, and later ones are dropped.
  auto add = [&](uint64_t first, uint64_t count) {
    if (count == 0 || added >= kMaxMetadataSectors) return;
    count = std::min(count, kMaxMetadataSectors - added);
    regions.Add(first, count);
    added += count;
  };
  for (const FoundPartition& p : partitions) {
    if (IsFatOrExFat(p.fileSystemType)) {
      // The sector of cluster 2, the first data cluster, when clusters count from unitBaseSector:
      // base 8000 with 8 sectors per cluster gives 8016, so a boot sector at 32 adds 7984 sectors.
      const uint64_t heap = p.unitBaseSector + 2ull * p.sectorsPerCluster;
      // Geometry that puts the heap before the boot sector or further than the cap from it hashes
      // the boot sector alone.
      const bool sane = heap > p.bootSector && heap - p.bootSector <= kMaxMetadataSectors;
      add(p.bootSector, sane ? heap - p.bootSector : 1);
    } else if (p.fileSystemType == FS_NTFS && !p.mftOnly) {
      add(p.bootSector, 1);
    }
  }
  if (!root) return regions;
  // Each stack entry is the next node to visit at its level; a null entry means that level is done
  // and is popped.
  std::vector<const CFileNode*> pending{root->GetFirstChild()};
  while (!pending.empty() && added < kMaxMetadataSectors) {
    const CFileNode* n = pending.back();
    if (!n) {
      pending.pop_back();
      continue;
    }
    // The top is replaced by the sibling before the child is pushed, so a node's whole subtree is
    // visited before its next sibling (pre-order).
    pending.back() = n->GetNextSibling();
    pending.push_back(n->GetFirstChild());
    const IFileProperties* record = n->GetRecord();
    if (!record) continue;
    // Any record that reports a sector, file or folder, adds the two sectors of its NTFS record.
    if (const auto* place = dynamic_cast<const IRecordLocation*>(record)) add(place->GetRecordSector(), kNtfsRecordSectors);
    const IDataRunList* runs = record->GetDataRunList();
    uint64_t base = 0;
    int unit = 0;
    // Only folders whose runs are non-resident and whose node yields a base and a positive unit
    // add clusters.
    if (!record->IsDirectory() || !runs || runs->IsResident() || !n->GetLocation(&base, &unit) || unit <= 0) continue;
    for (const DataRun& r : runs->Runs()) {
      const uint64_t u = static_cast<uint64_t>(unit);
      // Sparse runs have no sectors, and a run whose first or last sector would not fit in 64 bits
      // is skipped.
      if (r.start == kSparseRunStart || r.start > (UINT64_MAX - base) / u || r.count > UINT64_MAX / u) continue;
      // Base 2048, unit 8, run start 100, count 3 adds sectors 2848 through 2871.
      add(base + r.start * u, r.count * u);
    }
  }
  return regions;
}

// Names at most four ranges, a single sector as its number and a longer range as first-last, then
// ", ..." when more exist: {10,1},{20,5} gives "10, 20-24".
std::wstring RangesText(const std::vector<SectorRanges::Range>& ranges) {
  std::wstring text;
  for (size_t i = 0; i < ranges.size() && i < kRangesNamed; ++i) {
    const SectorRanges::Range& r = ranges[i];
    if (i > 0) text += L", ";
    text += std::to_wstring(r.first);
    if (r.count > 1) text += L"-" + std::to_wstring(r.first + r.count - 1);
  }
  if (ranges.size() > kRangesNamed) text += L", ...";
  return SessionText(qm::text::kSectors, {text});
}

}  // namespace

bool FileHeadPlace(const CFileNode* node, uint64_t* first, uint64_t* count) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record || record->IsDirectory() || record->GetSize() == 0) return false;
  const IDataRunList* runs = record->GetDataRunList();
  if (!runs || runs->Runs().empty()) return false;
  const DataRun& r = runs->Runs().front();
  if (r.start == kSparseRunStart || r.count == 0) return false;
  // Resident data lives in the record: the run start is taken as that sector as it stands, without
  // base or unit, and the head is the two-sector record.
  if (runs->IsResident()) {
    *first = r.start;
    *count = kNtfsRecordSectors;
    return true;
  }
  uint64_t base = 0;
  int unit = 0;
  if (!node->GetLocation(&base, &unit) || unit <= 0) return false;
  const uint64_t u = static_cast<uint64_t>(unit);
  if (r.start > (UINT64_MAX - base) / u) return false;
  *first = base + r.start * u;
  // The file size rounded up to whole sectors, so a partial last sector still counts.
  const uint64_t sizeSectors = record->GetSize() / kSectorSize + (record->GetSize() % kSectorSize ? 1 : 0);
  *count = std::min({u, kHeadSectors, sizeSectors, std::min(r.count, kHeadSectors) * u});
  return true;
}

ScanEvidence ReadScanEvidence(IStorageDev* device, const std::vector<FoundPartition>& partitions,
                              const CFileSystemNode* root) {
  ScanEvidence evidence;
  // Marked as taken even when nothing can be read, so it is told apart from evidence of files that
  // never had any.
  evidence.kept = true;
  const uint64_t sectors = device ? device->GetSectorCount() : 0;
  if (sectors == 0) return evidence;
  const SectorRanges regions = CollectRegions(partitions, root);
  for (const SectorRanges::Range& r : regions.Ranges()) {
    // Regions are ascending, so the first one past the device's end ends the loop; one that
    // crosses the end is clipped on the next line.
    if (r.first >= sectors) break;
    const uint64_t end = std::min(sectors, r.first + r.count);
    // Pieces of at most 2048 sectors: a 5000-sector range becomes pieces of 2048, 2048 and 904.
    for (uint64_t at = r.first; at < end; at += kRegionPieceSectors) {
      MetadataRegion region;
      region.firstSector = at;
      region.sectorCount = std::min(kRegionPieceSectors, end - at);
      // A piece that fails to read is still recorded, marked unreadable, so a later check knows to
      // skip it.
      region.readable = HashSectors(device, at, region.sectorCount, &region.digest);
      evidence.metadata.push_back(region);
    }
  }
  if (!root) return evidence;
  std::vector<const CFileNode*> pending{root->GetFirstChild()};
  while (!pending.empty()) {
    const CFileNode* n = pending.back();
    if (!n) {
      pending.pop_back();
      continue;
    }
    pending.back() = n->GetNextSibling();
    pending.push_back(n->GetFirstChild());
    uint64_t first = 0, count = 0;
    // Heads lying past the device's end or crossing it are not kept. emplace does not overwrite,
    // so of two files starting at the same sector the first one visited wins.
    if (FileHeadPlace(n, &first, &count) && first < sectors && count <= sectors - first) {
      evidence.heads.emplace(first, FileHead{count, 0});
    }
  }
  // In the order of the device, so that a card reads them in one sweep;
  // a head that cannot be read is not kept.
  for (auto it = evidence.heads.begin(); it != evidence.heads.end();) {
    Sha256Digest d;
    if (!HashSectors(device, it->first, it->second.sectorCount, &d)) {
      it = evidence.heads.erase(it);
      continue;
    }
    it->second.digest = ShortDigest(d);
    ++it;
  }
  return evidence;
}

std::vector<std::wstring> MetadataDifferences(const ScanEvidence& evidence, IStorageDev* device) {
  std::vector<SectorRanges::Range> changed, unreadable;
  const uint64_t sectors = device ? device->GetSectorCount() : 0;
  for (const MetadataRegion& r : evidence.metadata) {
    // Regions unreadable at scan time have no digest worth comparing.
    if (!r.readable) continue;
    Sha256Digest now;
    // A region now partly or wholly past the device's end counts as changed, not unreadable; with
    // no device the sector count is 0, so every readable region lands here.
    if (r.firstSector >= sectors || r.sectorCount > sectors - r.firstSector) {
      changed.push_back({r.firstSector, r.sectorCount});
    } else if (!HashSectors(device, r.firstSector, r.sectorCount, &now)) {
      unreadable.push_back({r.firstSector, r.sectorCount});
    } else if (now != r.digest) {
      changed.push_back({r.firstSector, r.sectorCount});
    }
  }
  std::vector<std::wstring> differences;
  // At most two sentences come back: one for changed regions, one for regions now unreadable.
  if (!changed.empty())
    differences.push_back(SessionText(qm::text::kItsFileSystemAreasDiffer, {RangesText(changed)}));
  if (!unreadable.empty()) differences.push_back(SessionText(qm::text::kItCannotBeReadAt, {RangesText(unreadable)}));
  return differences;
}

// The place is worked out again from the node, but the sector count hashed is the saved one, so
// the comparison covers the same sectors as at the scan.
bool FileHeadUnchanged(const ScanEvidence& evidence, const CFileNode* node, IStorageDev* device) {
  uint64_t first = 0, count = 0;
  // With no device, no head or no saved entry for that start there is nothing to compare, and the
  // head counts as unchanged.
  if (!device || !FileHeadPlace(node, &first, &count)) return true;
  const auto it = evidence.heads.find(first);
  if (it == evidence.heads.end()) return true;
  Sha256Digest now;
  if (!HashSectors(device, first, it->second.sectorCount, &now)) return true;
  // Only the first eight bytes of the digest are compared, as that is all the evidence keeps.
  return ShortDigest(now) == it->second.digest;
}

}  // namespace qm
