/*
 * Encodes a scan into the section format that ScanDecoder reads. Each section is built in its own
 * VarintWriter and then written as tag, length and body. Records and run lists are classified by
 * their dynamic type into saved kinds. The tree is written in pre-order, each node followed by its
 * child count. Ordered sector data (unreadable ranges, evidence regions, heads) is written as gaps
 * from the previous item, and a record's later times as signed differences, keeping varints short.
 */
#include "scan/ScanEncoder.h"

#include <cstring>
#include <typeinfo>
#include <utility>

#include "app/Version.h"
#include "fs/FileNode.h"
#include "fs/exfat/ExFATFileProperties.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/ntfs/NTFSFileProperties.h"
#include "raw/RAWFileProperties.h"
#include "scan/ScanFileFormat.h"
#include "scan/Varint.h"

namespace qm {

namespace {

// Casts are tried in order, so a record matching an earlier one takes that kind. A raw record's
// kind depends on whether it has a carved name, which tells the decoder to read one.
SavedRecordKind KindOf(const IFileProperties* r) {
  if (!r) return RECORD_NONE;
  if (dynamic_cast<const CFATFileProperties*>(r)) return RECORD_FAT;
  if (dynamic_cast<const CNTFSFileProperties*>(r)) return RECORD_NTFS;
  if (dynamic_cast<const exfat::CExFATFileProperties*>(r)) return RECORD_EXFAT;
  if (const auto* raw = dynamic_cast<const CRAWFileProperties*>(r)) {
    return raw->GetCarvedName().empty() ? RECORD_RAW : RECORD_RAW_NAMED;
  }
  if (dynamic_cast<const CMyFileProperties*>(r)) return RECORD_TOP;
  // Alternative copies, and any record of a kind not listed above, keep
  // the fields every record has.
  return RECORD_COMMON;
}

// Apart from the resident check, lists are matched by exact type, so a class derived from a listed
// list is saved as RUNS_PLAIN.
SavedRunKind KindOf(const IDataRunList* runs) {
  if (!runs) return RUNS_NONE;
  if (runs->IsResident() && dynamic_cast<const CResidentNTFSDataRunList*>(runs)) return RUNS_NTFS_RESIDENT;
  if (typeid(*runs) == typeid(CFATDataRunList)) return RUNS_FAT;
  if (typeid(*runs) == typeid(CNoneResidentNTFSDataRunList)) return RUNS_NTFS;
  if (typeid(*runs) == typeid(CRAWDataRunList)) return RUNS_RAW;
  if (typeid(*runs) == typeid(exfat::CExFATDataRunList)) return RUNS_EXFAT;
  return RUNS_PLAIN;
}

void PutRuns(VarintWriter& w, const IDataRunList* runs) {
  const SavedRunKind kind = KindOf(runs);
  w.U(kind);
  if (kind == RUNS_NONE) return;
  if (kind == RUNS_NTFS_RESIDENT) {
    // Resident lists save the first run's start, or 0 when there is none, and the resident offset,
    // which the decoder reads as a non-negative int32.
    w.U(runs->Runs().empty() ? 0 : runs->Runs().front().start);
    w.S(runs->GetResidentData());
    return;
  }
  // The count precedes the runs so the decoder can cap it against the bytes left.
  w.U(runs->RunCount());
  for (const DataRun& r : runs->Runs()) {
    // A sparse start (all ones) becomes 0.
    w.U(r.start + 1);
    w.U(r.count);
  }
}

// Writes the kind, the common fields in CommonFields::Read's order, the kind's own fields and
// finally the runs; both sides must keep this order.
void PutRecord(VarintWriter& w, const IFileProperties* r) {
  const SavedRecordKind kind = KindOf(r);
  w.U(kind);
  if (kind == RECORD_NONE) return;
  // The length, not the terminator: a name read from a disk may hold a NUL.
  w.WideText(std::wstring(r->GetName(), r->GetNameLength()));
  w.U(r->GetSize());
  w.U(r->GetAttributes());
  // Times of one file lie close together: the second and third as
  // differences.
  w.U(r->GetCreationTime());
  // Differences are cast to int64_t: creation 100 and modification 60 are saved as -40.
  w.S(static_cast<int64_t>(r->GetModificationTime() - r->GetCreationTime()));
  w.S(static_cast<int64_t>(r->GetAccessTime() - r->GetModificationTime()));
  w.U(r->GetState());
  w.U(r->GetCheckState());
  w.U(r->GetMark());
  switch (kind) {
    case RECORD_TOP: w.U(r->GetValidFields()); break;
    case RECORD_FAT: {
      const auto* fat = static_cast<const CFATFileProperties*>(r);
      w.U(fat->GetFirstCluster());
      w.U(static_cast<uint32_t>(fat->GetParentCluster() + 1));  // none becomes 0
      break;
    }
    case RECORD_EXFAT: {
      const auto* file = static_cast<const exfat::CExFATFileProperties*>(r);
      w.U(file->GetFirstCluster());
      w.U(static_cast<uint32_t>(file->GetParentCluster() + 1));  // none becomes 0
      break;
    }
    // Named carved records place the carved name before the runs, where ReadRecord expects it.
    case RECORD_RAW_NAMED: w.WideText(static_cast<const CRAWFileProperties*>(r)->GetCarvedName()); break;
    case RECORD_NTFS: {
      const auto* ntfs = static_cast<const CNTFSFileProperties*>(r);
      w.U(ntfs->GetRecordSector());
      // The count precedes the sectors, and ReadRecord caps it against the bytes left.
      w.U(ntfs->GetExtensionSectors().size());
      for (uint64_t s : ntfs->GetExtensionSectors()) w.U(s);
      break;
    }
    default: break;
  }
  PutRuns(w, r->GetDataRunList());
}

void PutFileSystemNode(VarintWriter& w, const CFileSystemNode* fs) {
  uint64_t base = 0;
  int sectorsPerUnit = 0;
  fs->GetLocation(&base, &sectorsPerUnit);
  w.S(fs->GetFileSystemType());
  w.U(base);
  w.S(sectorsPerUnit);
  w.WideText(fs->GetLabel());
  uint8_t info[kVolumeInfoSize];
  fs->GetVolumeInfo(info);
  size_t used = kVolumeInfoSize;
  while (used > 0 && info[used - 1] == 0) --used;
  w.U(used);
  w.Bytes(info, used);
  const TreeStatistics& s = fs->Statistics();
  // The eight counters are widened to uint64_t for one loop, in ReadFileSystemFields' order.
  for (uint64_t v : {uint64_t{s.files}, uint64_t{s.checkedFiles}, s.bytes, s.checkedBytes, uint64_t{s.compressedFiles},
                     uint64_t{s.checkedCompressedFiles}, uint64_t{s.encryptedFiles}, uint64_t{s.checkedEncryptedFiles}}) {
    w.U(v);
  }
}

void PutTree(VarintWriter& w, const CFileSystemNode* root) {
  // Depth first, each node followed by its children; without recursion,
  // since folders may nest arbitrarily deep.
  std::vector<const CFileNode*> pending{root};
  while (!pending.empty()) {
    const CFileNode* n = pending.back();
    pending.pop_back();
    const bool fileSystemRoot = n->IsFileSystemRoot() != 0;
    w.U(fileSystemRoot ? kNodeFileSystemRoot : 0);
    if (fileSystemRoot) PutFileSystemNode(w, static_cast<const CFileSystemNode*>(n));
    PutRecord(w, n->GetRecord());
    // Children are pushed in reverse, so the first child is popped and written next.
    std::vector<const CFileNode*> children;
    for (const CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
    // The child count goes before the children; ReadTree uses it to know when a node is closed.
    w.U(children.size());
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

// Fields in ReadSource's order; each digest is written raw at its fixed size.
void PutSource(VarintWriter& w, const SourceIdentity& s) {
  w.Text(s.path);
  w.U(s.startSector);
  w.U(s.sectorCount);
  w.S(s.deviceType);
  w.Text(s.model);
  w.Text(s.serial);
  w.U(s.fingerprint.size());
  for (const FingerprintSample& f : s.fingerprint) {
    w.U(f.firstSector);
    w.U(f.sectorCount);
    w.U(f.readable ? 1 : 0);
    w.Bytes(f.digest.data(), f.digest.size());
  }
}

void PutPartitions(VarintWriter& w, const std::vector<FoundPartition>& partitions) {
  w.U(partitions.size());
  for (const FoundPartition& p : partitions) {
    w.S(p.fileSystemType);
    w.U(p.bootSector);
    w.U(p.sectorCount);
    w.U(p.unitBaseSector);
    w.U(p.sectorsPerCluster);
    w.F64(p.score);
    w.U(p.rebuilt ? 1 : 0);
  }
}

// Each range is written as its gap from the previous end and its length, the form ReadUnreadable
// rebuilds.
void PutUnreadable(VarintWriter& w, const SectorRanges& ranges) {
  w.U(ranges.Ranges().size());
  uint64_t end = 0;
  for (const SectorRanges::Range& r : ranges.Ranges()) {
    w.U(r.first - end);
    w.U(r.count);
    end = r.first + r.count;
  }
}

void PutEvidence(VarintWriter& w, const ScanEvidence& e) {
  w.U(e.metadata.size());
  uint64_t end = 0;
  for (const MetadataRegion& r : e.metadata) {
    // Regions are written as gaps from the previous end, as ReadEvidence expects.
    w.U(r.firstSector - end);
    w.U(r.sectorCount);
    w.U(r.readable ? 1 : 0);
    w.Bytes(r.digest.data(), r.digest.size());
    end = r.firstSector + r.sectorCount;
  }
  w.U(e.heads.size());
  uint64_t last = 0;
  // Each head is written as the gap from the previous key, its length, and its digest split into
  // eight little-endian bytes.
  for (const auto& [first, head] : e.heads) {
    w.U(first - last);
    w.U(head.sectorCount);
    uint8_t digest[8];
    for (int i = 0; i < 8; ++i) digest[i] = static_cast<uint8_t>(head.digest >> (8 * i));
    w.Bytes(digest, sizeof digest);
    last = first;
  }
}

// The body is built first so that its byte length can be written before it.
template <typename Fill>
void PutSection(VarintWriter& out, ScanSection tag, Fill fill) {
  VarintWriter body;
  fill(body);
  out.U(tag);
  out.U(body.Buffer().size());
  out.Bytes(body.Buffer().data(), body.Buffer().size());
}

}  // namespace

// SECTION_SAVED goes first and evidence only when kept; DecodeScan accepts sections in any order.
// The writer's buffer is moved out as the result.
std::vector<uint8_t> EncodeScan(const ScanFacts& facts, const CFileSystemNode* root) {
  VarintWriter out;
  PutSection(out, SECTION_SAVED, [&](VarintWriter& w) {
    w.U(facts.savedAt);
    w.Text(std::string("quillmark ") + QM_VERSION_TEXT);
  });
  PutSection(out, SECTION_SOURCE, [&](VarintWriter& w) { PutSource(w, facts.source); });
  PutSection(out, SECTION_PARTITIONS, [&](VarintWriter& w) { PutPartitions(w, facts.partitions); });
  PutSection(out, SECTION_UNREADABLE, [&](VarintWriter& w) { PutUnreadable(w, facts.unreadable); });
  PutSection(out, SECTION_TREE, [&](VarintWriter& w) { PutTree(w, root); });
  if (facts.evidence.kept) PutSection(out, SECTION_EVIDENCE, [&](VarintWriter& w) { PutEvidence(w, facts.evidence); });
  return std::move(out.Buffer());
}

}  // namespace qm
