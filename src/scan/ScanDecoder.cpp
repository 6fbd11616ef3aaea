/*
 * Turns a saved scan payload back into ScanFacts and a found-file tree. The payload is a run of
 * sections, each a tag, a length and a body; DecodeScan hands each body to its own VarintReader,
 * and most section readers require that body to be consumed exactly. Every count is capped by the
 * bytes left divided by the least size of one element, and every kind and small field by its
 * largest legal value. Gap-coded positions are rebuilt with overflow checks. Records and run lists
 * are read in the order ScanEncoder writes them, and the tree is rebuilt in pre-order from each
 * node's child count.
 */
#include "scan/ScanDecoder.h"

#include <cstring>
#include <limits>
#include <utility>

#include "fs/FileNode.h"
#include "fs/exfat/ExFATFileProperties.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/ntfs/NTFSFileProperties.h"
#include "raw/RAWFileProperties.h"
#include "scan/ScanFileFormat.h"
#include "scan/Varint.h"

namespace qm {

namespace {

// Texts longer than this are refused: no name or path comes near it.
constexpr size_t kMaxText = 1 << 20;

// Reads a signed varint and refuses it outside int32_t instead of truncating: 2^31 fails, -5
// passes.
bool Int32(VarintReader& r, int32_t* out) {
  int64_t v = 0;
  if (!r.S(&v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Reads an unsigned varint capped at UINT32_MAX by Bounded, so the cast below keeps the value.
bool U32(VarintReader& r, uint32_t* out) {
  uint64_t v = 0;
  if (!r.Bounded(std::numeric_limits<uint32_t>::max(), &v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// The fields every record has, in the order they are saved.
struct CommonFields {
  std::wstring name;
  uint64_t size = 0;
  uint16_t attributes = 0;
  uint64_t times[3] = {};  // creation, modification, access
  uint16_t state = 0;
  uint8_t checkState = 0;
  uint8_t mark = 0;

  // Reads the common fields in PutRecord's order; a failure on any field makes the caller refuse
  // the record.
  bool Read(VarintReader& r) {
    uint64_t attr = 0, creation = 0, stateValue = 0, check = 0, markValue = 0;
    int64_t modified = 0, accessed = 0;
    // The caps (0xFFFF, CHECK_FULL, 0xFF) make the narrowing casts below lossless.
    if (!r.WideText(kMaxText, &name) || !r.U(&size) || !r.Bounded(0xFFFF, &attr) || !r.U(&creation) ||
        !r.S(&modified) || !r.S(&accessed) || !r.Bounded(0xFFFF, &stateValue) || !r.Bounded(CHECK_FULL, &check) ||
        !r.Bounded(0xFF, &markValue)) {
      return false;
    }
    attributes = static_cast<uint16_t>(attr);
    // The second and third times are saved as differences (mod 2^64).
    times[0] = creation;
    // Unsigned addition undoes the saved signed difference: creation 100 with modified saved as
    // -40 gives 100 + (2^64 - 40), which wraps to 60.
    times[1] = creation + static_cast<uint64_t>(modified);
    times[2] = times[1] + static_cast<uint64_t>(accessed);
    state = static_cast<uint16_t>(stateValue);
    checkState = static_cast<uint8_t>(check);
    mark = static_cast<uint8_t>(markValue);
    return true;
  }

  // Records with the shared packed fields (FAT, NTFS, alternative copies).
  void ApplyTo(CCommonFileProperties* rec) const {
    // Sets only the shared fields; each caller adds its kind's own fields and runs afterwards.
    rec->SetName(name);
    rec->SetSize(size);
    rec->SetAttributes(attributes);
    rec->SetCreationTime(times[0]);
    rec->SetModificationTime(times[1]);
    rec->SetAccessTime(times[2]);
    rec->SetState(state);
    rec->SetCheckState(checkState);
    rec->SetMark(mark);
  }
};

// Reads a run list as PutRuns wrote it: a kind, then either a resident sector and offset or a
// counted list of start/length pairs. RUNS_NONE succeeds with *out left as it was.
bool ReadRuns(VarintReader& r, std::unique_ptr<IDataRunList>* out) {
  uint64_t kind = 0;
  // Kinds above RUNS_EXFAT are refused; a kind within range but without a case below gets a plain
  // IDataRunList.
  if (!r.Bounded(RUNS_EXFAT, &kind)) return false;
  if (kind == RUNS_NONE) return true;
  if (kind == RUNS_NTFS_RESIDENT) {
    uint64_t sector = 0;
    int32_t offset = 0;
    // A negative or over-wide offset is refused.
    if (!r.U(&sector) || !Int32(r, &offset) || offset < 0) return false;
    *out = std::make_unique<CResidentNTFSDataRunList>(sector, offset);
    return true;
  }
  std::unique_ptr<IDataRunList> runs;
  switch (kind) {
    case RUNS_FAT: runs = std::make_unique<CFATDataRunList>(); break;
    case RUNS_NTFS: runs = std::make_unique<CNoneResidentNTFSDataRunList>(); break;
    case RUNS_RAW: runs = std::make_unique<CRAWDataRunList>(); break;
    case RUNS_EXFAT: runs = std::make_unique<exfat::CExFATDataRunList>(); break;
    default: runs = std::make_unique<IDataRunList>(); break;
  }
  // The count is checked before the loop, so a forged count fails at once instead of looping past
  // the bytes actually present.
  uint64_t count = 0;
  // Each run takes at least two bytes.
  if (!r.Bounded(r.Remaining() / 2, &count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t start = 0, length = 0;
    // A saved start of 0 becomes 0 - 1 = UINT64_MAX, the sparse start, and a saved 5 becomes 4.
    if (!r.U(&start) || !r.U(&length)) return false;
    // Saved as start + 1, so that a sparse start (all ones) is 0.
    runs->AppendRun(DataRun{start - 1, length});
  }
  *out = std::move(runs);
  return true;
}

// Reads one node's record: the kind, the common fields, then the kind's own fields and its runs.
// RECORD_NONE succeeds and leaves *out unset.
bool ReadRecord(VarintReader& r, std::unique_ptr<IFileProperties>* out) {
  uint64_t kind = 0;
  // Kinds above RECORD_RAW_NAMED are refused; in-range kinds without their own case become a
  // CCommonFileProperties.
  if (!r.Bounded(RECORD_RAW_NAMED, &kind)) return false;
  if (kind == RECORD_NONE) return true;
  CommonFields f;
  if (!f.Read(r)) return false;
  std::unique_ptr<IDataRunList> runs;
  switch (kind) {
    case RECORD_TOP: {
      auto rec = std::make_unique<CMyFileProperties>();
      uint32_t valid = 0;
      // The runs are still read here so that the reader stays aligned with the bytes PutRuns wrote
      // for this record.
      if (!U32(r, &valid) || !ReadRuns(r, &runs)) return false;
      rec->SetName(f.name);
      rec->SetSize(f.size);
      rec->SetAttributes(f.attributes);
      rec->SetTimes(f.times[0], f.times[1], f.times[2]);
      rec->SetState(f.state);
      rec->SetCheckState(f.checkState);
      rec->SetMark(f.mark);
      rec->SetValidFields(valid);
      *out = std::move(rec);
      return true;
    }
    case RECORD_RAW:
    case RECORD_RAW_NAMED: {
      // A carved record's only time is its capture time.
      auto rec = std::make_unique<CRAWFileProperties>();
      std::wstring carvedName;
      // Only RECORD_RAW_NAMED carries the carved name, placed before the runs; RECORD_RAW leaves
      // it empty.
      if (kind == RECORD_RAW_NAMED && !r.WideText(kMaxText, &carvedName)) return false;
      if (!ReadRuns(r, &runs)) return false;
      rec->SetName(f.name);
      rec->SetCarvedName(carvedName);
      // times[1] is the modification slot, which the encoder filled from GetModificationTime.
      rec->SetCaptureTime(f.times[1]);
      rec->SetSize(f.size);
      rec->SetAttributes(f.attributes);
      rec->SetState(f.state);
      rec->SetCheckState(f.checkState);
      rec->SetMark(f.mark);
      rec->SetDataRunList(std::move(runs));
      *out = std::move(rec);
      return true;
    }
    case RECORD_FAT: {
      auto rec = std::make_unique<CFATFileProperties>();
      // The parent comes back minus one: a saved 0 wraps to 0xFFFFFFFF, and a saved 8 gives 7.
      uint32_t first = 0, parent = 0;
      if (!U32(r, &first) || !U32(r, &parent) || !ReadRuns(r, &runs)) return false;
      f.ApplyTo(rec.get());
      rec->SetFirstCluster(first);
      rec->SetParentCluster(parent - 1);  // saved + 1, so that none is 0
      rec->SetDataRunList(std::move(runs));
      *out = std::move(rec);
      return true;
    }
    case RECORD_EXFAT: {
      auto rec = std::make_unique<exfat::CExFATFileProperties>();
      // Same layout as the FAT record: first cluster, parent plus one, then runs.
      uint32_t first = 0, parent = 0;
      if (!U32(r, &first) || !U32(r, &parent) || !ReadRuns(r, &runs)) return false;
      f.ApplyTo(rec.get());
      rec->SetFirstCluster(first);
      rec->SetParentCluster(parent - 1);  // saved + 1, so that none is 0
      rec->SetDataRunList(std::move(runs));
      *out = std::move(rec);
      return true;
    }
    case RECORD_NTFS: {
      auto rec = std::make_unique<CNTFSFileProperties>();
      uint64_t sector = 0, count = 0;
      // The extension count is capped by the bytes left, since each sector takes at least one
      // byte, before the vector is sized from it.
      if (!r.U(&sector) || !r.Bounded(r.Remaining(), &count)) return false;
      std::vector<uint64_t> extensions(static_cast<size_t>(count));
      for (uint64_t& s : extensions) {
        if (!r.U(&s)) return false;
      }
      if (!ReadRuns(r, &runs)) return false;
      f.ApplyTo(rec.get());
      rec->SetRecordSector(sector);
      rec->SetExtensionSectors(std::move(extensions));
      rec->SetDataRunList(std::move(runs));
      *out = std::move(rec);
      return true;
    }
    // Alternative copies and in-range kinds without a case: only the common fields and runs.
    default: {
      auto rec = std::make_unique<CCommonFileProperties>();
      if (!ReadRuns(r, &runs)) return false;
      f.ApplyTo(rec.get());
      rec->SetDataRunList(std::move(runs));
      *out = std::move(rec);
      return true;
    }
  }
}

// Reads a file-system node's own fields in PutFileSystemNode's order: type, location, label,
// trimmed volume info, then eight statistics counters.
bool ReadFileSystemFields(VarintReader& r, CFileSystemNode* fs) {
  int32_t type = 0, sectorsPerUnit = 0;
  uint64_t base = 0, used = 0;
  std::wstring label;
  ByteSpan info;
  TreeStatistics s;
  if (!Int32(r, &type) || !r.U(&base) || !Int32(r, &sectorsPerUnit) || !r.WideText(kMaxText, &label) ||
      !r.Bounded(kVolumeInfoSize, &used) || !r.Bytes(static_cast<size_t>(used), &info) || !U32(r, &s.files) ||
      !U32(r, &s.checkedFiles) || !r.U(&s.bytes) || !r.U(&s.checkedBytes) || !U32(r, &s.compressedFiles) ||
      !U32(r, &s.checkedCompressedFiles) || !U32(r, &s.encryptedFiles) || !U32(r, &s.checkedEncryptedFiles)) {
    return false;
  }
  fs->SetFileSystemType(type);
  fs->SetLocation(base, sectorsPerUnit);
  fs->SetLabel(label);
  // Saved without its trailing zeros.
  uint8_t block[kVolumeInfoSize] = {};
  // used is at most kVolumeInfoSize, so the copy fits, and the zeros left in block restore the
  // trimmed tail.
  if (!info.empty()) std::memcpy(block, info.data(), info.size());
  fs->SetVolumeInfo(block);
  fs->MutableStatistics() = s;
  return true;
}

// One node without its children; *children gets their count.
std::unique_ptr<CFileNode> ReadNode(VarintReader& r, uint64_t* children) {
  // Flag values above kNodeFileSystemRoot are refused.
  uint64_t flags = 0;
  if (!r.Bounded(kNodeFileSystemRoot, &flags)) return nullptr;
  std::unique_ptr<CFileNode> node;
  // A file-system root carries its own fields before the record; other nodes start with the
  // record.
  if (flags & kNodeFileSystemRoot) {
    auto fs = std::make_unique<CFileSystemNode>();
    if (!ReadFileSystemFields(r, fs.get())) return nullptr;
    node = std::move(fs);
  } else {
    node = std::make_unique<CFileNode>();
  }
  std::unique_ptr<IFileProperties> record;
  // Every child takes at least one byte.
  if (!ReadRecord(r, &record) || !r.Bounded(r.Remaining(), children)) return nullptr;
  node->SetRecord(std::move(record));
  return node;
}

// Nodes depth first, each followed by its children; without recursion,
// since folders may nest arbitrarily deep.
bool ReadTree(VarintReader& r, std::unique_ptr<CFileSystemNode>* out) {
  uint64_t children = 0;
  std::unique_ptr<CFileNode> top = ReadNode(r, &children);
  // The first node must be a file-system root, since the result is a CFileSystemNode.
  if (!top || !top->IsFileSystemRoot()) return false;
  // Each node whose children are still being read, with how many are left; the last entry is the
  // parent of the next node read.
  struct Open {
    CFileNode* node;
    uint64_t left;
  };
  std::vector<Open> open{{top.get(), children}};
  while (!open.empty()) {
    // A node with all its children read is closed, and reading returns to its parent.
    if (open.back().left == 0) {
      open.pop_back();
      continue;
    }
    --open.back().left;
    // The new child goes on top, so its own children are read before its next sibling, matching
    // the pre-order writing.
    std::unique_ptr<CFileNode> child = ReadNode(r, &children);
    if (!child) return false;
    CFileNode* parent = open.back().node;
    open.push_back({child.get(), children});
    parent->AppendChild(child.release());
  }
  // Bytes left after the last node make the section invalid.
  if (!r.AtEnd()) return false;
  // The cast rests on the IsFileSystemRoot check made on top above.
  out->reset(static_cast<CFileSystemNode*>(top.release()));
  return true;
}

// Reads the source identity, then the fingerprint samples, each a sector range, a readable flag
// and a digest of f.digest.size() bytes.
bool ReadSource(VarintReader& r, SourceIdentity* s) {
  uint64_t samples = 0;
  // A sample takes at least 35 bytes.
  if (!r.Text(kMaxText, &s->path) || !r.U(&s->startSector) || !r.U(&s->sectorCount) || !Int32(r, &s->deviceType) ||
      !r.Text(kMaxText, &s->model) || !r.Text(kMaxText, &s->serial) || !r.Bounded(r.Remaining() / 35, &samples)) {
    return false;
  }
  for (uint64_t i = 0; i < samples; ++i) {
    FingerprintSample f;
    uint64_t readable = 0;
    ByteSpan digest;
    if (!r.U(&f.firstSector) || !r.U(&f.sectorCount) || !r.Bounded(1, &readable) ||
        !r.Bytes(f.digest.size(), &digest)) {
      return false;
    }
    // readable is capped at 1, so it is 0 or 1.
    f.readable = readable != 0;
    std::memcpy(f.digest.data(), digest.data(), digest.size());
    s->fingerprint.push_back(f);
  }
  return r.AtEnd();
}

// Reads the found partitions in PutPartitions' order; the section must end after the last one.
bool ReadPartitions(VarintReader& r, std::vector<FoundPartition>* out) {
  uint64_t count = 0;
  // A partition takes at least 14 bytes.
  if (!r.Bounded(r.Remaining() / 14, &count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    FoundPartition p;
    uint64_t rebuilt = 0;
    if (!Int32(r, &p.fileSystemType) || !r.U(&p.bootSector) || !r.U(&p.sectorCount) || !r.U(&p.unitBaseSector) ||
        !U32(r, &p.sectorsPerCluster) || !r.F64(&p.score) || !r.Bounded(1, &rebuilt)) {
      return false;
    }
    p.rebuilt = rebuilt != 0;
    out->push_back(p);
  }
  return r.AtEnd();
}

// Rebuilds ranges from gaps: (10,5) and (20,3) are saved as gap 10 length 5 and gap 5 length 3,
// and each gap is added to the previous end.
bool ReadUnreadable(VarintReader& r, SectorRanges* out) {
  uint64_t count = 0;
  if (!r.Bounded(r.Remaining() / 2, &count)) return false;
  uint64_t end = 0;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t gap = 0, length = 0;
    // Ranges are saved in order, as the gap from the end of the one before.
    if (!r.U(&gap) || !r.U(&length) || length == 0 || gap > UINT64_MAX - end || length > UINT64_MAX - (end + gap)) {
      return false;
    }
    out->Add(end + gap, length);
    end += gap + length;
  }
  return r.AtEnd();
}

// Reads metadata regions, gap-coded like unreadable ranges, then file heads keyed by start sector,
// and marks the evidence kept.
bool ReadEvidence(VarintReader& r, ScanEvidence* e) {
  uint64_t regions = 0;
  // A region takes at least 35 bytes, a head at least 10.
  if (!r.Bounded(r.Remaining() / 35, &regions)) return false;
  uint64_t end = 0;
  for (uint64_t i = 0; i < regions; ++i) {
    MetadataRegion m;
    uint64_t gap = 0, readable = 0;
    ByteSpan digest;
    // Regions are saved in order and apart, each as the gap from the last.
    if (!r.U(&gap) || !r.U(&m.sectorCount) || m.sectorCount == 0 || !r.Bounded(1, &readable) ||
        !r.Bytes(m.digest.size(), &digest) || gap > UINT64_MAX - end || m.sectorCount > UINT64_MAX - (end + gap)) {
      return false;
    }
    // Gaps are unsigned, so a region can never start before the previous one ends.
    m.firstSector = end + gap;
    m.readable = readable != 0;
    std::memcpy(m.digest.data(), digest.data(), digest.size());
    e->metadata.push_back(m);
    end = m.firstSector + m.sectorCount;
  }
  uint64_t heads = 0;
  if (!r.Bounded(r.Remaining() / 10, &heads)) return false;
  uint64_t last = 0;
  for (uint64_t i = 0; i < heads; ++i) {
    uint64_t gap = 0;
    FileHead h;
    ByteSpan digest;
    // After the first head a zero gap would repeat a key, so it is refused; keys thus rise
    // strictly, which lets each emplace_hint at end append.
    if (!r.U(&gap) || (i > 0 && gap == 0) || gap > UINT64_MAX - last || !r.Bounded(kHeadSectors, &h.sectorCount) ||
        h.sectorCount == 0 || !r.Bytes(8, &digest)) {
      return false;
    }
    last += gap;
    // The eight digest bytes are little-endian: byte k fills bits 8k to 8k+7, as PutEvidence split
    // them.
    for (int k = 0; k < 8; ++k) h.digest |= static_cast<uint64_t>(digest.data()[k]) << (8 * k);
    e->heads.emplace_hint(e->heads.end(), last, h);
  }
  // kept is set even when both lists are empty, since the section itself was present.
  e->kept = true;
  return r.AtEnd();
}

// Keeps savedAt; the program text is read and dropped, and unlike the other readers this one makes
// no AtEnd check.
bool ReadSaved(VarintReader& r, uint64_t* savedAt) {
  std::string program;
  // The program that saved it is for people reading the file; fields a
  // later version adds after it are skipped.
  return r.U(savedAt) && r.Text(kMaxText, &program);
}

}  // namespace

// Reads sections until the payload ends, decoding into locals so that a failure leaves *facts and
// *root untouched.
bool DecodeScan(ByteSpan payload, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root) {
  VarintReader sections(payload);
  ScanFacts f;
  std::unique_ptr<CFileSystemNode> tree;
  bool haveSource = false;
  uint64_t seen = 0;
  while (!sections.AtEnd()) {
    // The length is capped by the bytes left, so a body claiming more than the payload holds fails
    // here.
    uint64_t tag = 0, length = 0;
    ByteSpan body;
    if (!sections.U(&tag) || !sections.Bounded(sections.Remaining(), &length) ||
        !sections.Bytes(static_cast<size_t>(length), &body)) {
      return false;
    }
    // A known section may appear once.
    if (tag < 64) {
      if (seen & (1ull << tag)) return false;
      seen |= 1ull << tag;
    }
    // Each body gets its own reader, so a section reader cannot run into the next section.
    VarintReader r(body);
    bool ok = true;
    switch (tag) {
      // haveSource holds ReadSource's result, since a payload without a readable source is
      // refused.
      case SECTION_SOURCE: ok = haveSource = ReadSource(r, &f.source); break;
      case SECTION_PARTITIONS: ok = ReadPartitions(r, &f.partitions); break;
      case SECTION_UNREADABLE: ok = ReadUnreadable(r, &f.unreadable); break;
      case SECTION_TREE: ok = ReadTree(r, &tree); break;
      case SECTION_SAVED: ok = ReadSaved(r, &f.savedAt); break;
      case SECTION_EVIDENCE: ok = ReadEvidence(r, &f.evidence); break;
      // Unknown tags are skipped whole, their length already consumed.
      default: break;
    }
    if (!ok) return false;
  }
  // Partitions, unreadable ranges, saved time and evidence may be missing; source and tree may
  // not.
  if (!haveSource || !tree) return false;
  *facts = std::move(f);
  *root = std::move(tree);
  return true;
}

}  // namespace qm
