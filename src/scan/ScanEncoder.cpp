#include "scan/ScanEncoder.h"

#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>

#include "app/Version.h"
#include "fs/FileNode.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/ntfs/NTFSFileProperties.h"
#include "raw/RAWFileProperties.h"
#include "scan/ScanFileFormat.h"
#include "scan/Varint.h"

namespace qm {

namespace {

// Texts longer than this are refused: no name or path comes near it.
constexpr size_t kMaxText = 1 << 20;

// ---- encoding ----

SavedRecordKind KindOf(const IFileProperties* r) {
  if (!r) return RECORD_NONE;
  if (dynamic_cast<const CFATFileProperties*>(r)) return RECORD_FAT;
  if (dynamic_cast<const CNTFSFileProperties*>(r)) return RECORD_NTFS;
  if (dynamic_cast<const CRAWFileProperties*>(r)) return RECORD_RAW;
  if (dynamic_cast<const CMyFileProperties*>(r)) return RECORD_TOP;
  // Alternative copies, and any record of a kind not listed above, keep
  // the fields every record has.
  return RECORD_COMMON;
}

SavedRunKind KindOf(const IDataRunList* runs) {
  if (!runs) return RUNS_NONE;
  if (runs->IsResident() && dynamic_cast<const CResidentNTFSDataRunList*>(runs)) return RUNS_NTFS_RESIDENT;
  if (typeid(*runs) == typeid(CFATDataRunList)) return RUNS_FAT;
  if (typeid(*runs) == typeid(CNoneResidentNTFSDataRunList)) return RUNS_NTFS;
  if (typeid(*runs) == typeid(CRAWDataRunList)) return RUNS_RAW;
  return RUNS_PLAIN;
}

void PutRuns(VarintWriter& w, const IDataRunList* runs) {
  const SavedRunKind kind = KindOf(runs);
  w.U(kind);
  if (kind == RUNS_NONE) return;
  if (kind == RUNS_NTFS_RESIDENT) {
    w.U(runs->Runs().empty() ? 0 : runs->Runs().front().start);
    w.S(runs->GetResidentData());
    return;
  }
  w.U(runs->RunCount());
  for (const DataRun& r : runs->Runs()) {
    // A sparse start (all ones) becomes 0.
    w.U(r.start + 1);
    w.U(r.count);
  }
}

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
    case RECORD_NTFS: {
      const auto* ntfs = static_cast<const CNTFSFileProperties*>(r);
      w.U(ntfs->GetRecordSector());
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
    std::vector<const CFileNode*> children;
    for (const CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
    w.U(children.size());
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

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

void PutUnreadable(VarintWriter& w, const SectorRanges& ranges) {
  w.U(ranges.Ranges().size());
  uint64_t end = 0;
  for (const SectorRanges::Range& r : ranges.Ranges()) {
    w.U(r.first - end);
    w.U(r.count);
    end = r.first + r.count;
  }
}

template <typename Fill>
void PutSection(VarintWriter& out, ScanSection tag, Fill fill) {
  VarintWriter body;
  fill(body);
  out.U(tag);
  out.U(body.Buffer().size());
  out.Bytes(body.Buffer().data(), body.Buffer().size());
}

// ---- decoding ----

class Decoder {
public:
  explicit Decoder(VarintReader& r) : r_(r) {}

  bool Runs(std::unique_ptr<IDataRunList>* out) {
    uint64_t kind = 0;
    if (!r_.Bounded(RUNS_NTFS_RESIDENT, &kind)) return false;
    if (kind == RUNS_NONE) return true;
    if (kind == RUNS_NTFS_RESIDENT) {
      uint64_t sector = 0;
      int64_t offset = 0;
      if (!r_.U(&sector) || !r_.S(&offset) || offset < 0 || offset > std::numeric_limits<int32_t>::max()) return false;
      *out = std::make_unique<CResidentNTFSDataRunList>(sector, static_cast<int32_t>(offset));
      return true;
    }
    std::unique_ptr<IDataRunList> runs;
    switch (kind) {
      case RUNS_FAT: runs = std::make_unique<CFATDataRunList>(); break;
      case RUNS_NTFS: runs = std::make_unique<CNoneResidentNTFSDataRunList>(); break;
      case RUNS_RAW: runs = std::make_unique<CRAWDataRunList>(); break;
      default: runs = std::make_unique<IDataRunList>(); break;
    }
    uint64_t count = 0;
    // Each run takes at least two bytes.
    if (!r_.Bounded(r_.Remaining() / 2, &count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t start = 0, length = 0;
      if (!r_.U(&start) || !r_.U(&length)) return false;
      runs->AppendRun(DataRun{start - 1, length});
    }
    *out = std::move(runs);
    return true;
  }

  template <typename Record>
  bool CommonFields(Record* rec, uint64_t* size, uint16_t* state) {
    std::wstring name;
    uint64_t attributes = 0, creation = 0, check = 0, mark = 0, stateValue = 0;
    int64_t modification = 0, access = 0;
    if (!r_.WideText(kMaxText, &name) || !r_.U(size) || !r_.Bounded(0xFFFF, &attributes) || !r_.U(&creation) ||
        !r_.S(&modification) || !r_.S(&access) || !r_.Bounded(0xFFFF, &stateValue) || !r_.Bounded(2, &check) ||
        !r_.Bounded(0xFF, &mark)) {
      return false;
    }
    const uint64_t modified = creation + static_cast<uint64_t>(modification);
    times_[0] = creation;
    times_[1] = modified;
    times_[2] = modified + static_cast<uint64_t>(access);
    rec->SetName(name);
    rec->SetAttributes(static_cast<uint16_t>(attributes));
    rec->SetCheckState(static_cast<uint8_t>(check));
    rec->SetMark(static_cast<uint8_t>(mark));
    *state = static_cast<uint16_t>(stateValue);
    return true;
  }

  template <typename Record>
  void CommonTimes(Record* rec) {
    rec->SetCreationTime(times_[0]);
    rec->SetModificationTime(times_[1]);
    rec->SetAccessTime(times_[2]);
  }

  bool Record(std::unique_ptr<IFileProperties>* out) {
    uint64_t kind = 0;
    if (!r_.Bounded(RECORD_RAW, &kind)) return false;
    if (kind == RECORD_NONE) return true;
    uint64_t size = 0;
    uint16_t state = 0;
    std::unique_ptr<IDataRunList> runs;
    switch (kind) {
      case RECORD_TOP: {
        auto rec = std::make_unique<CMyFileProperties>();
        uint64_t valid = 0;
        if (!CommonFields(rec.get(), &size, &state) || !r_.Bounded(0xFFFFFFFFu, &valid) || !Runs(&runs)) return false;
        rec->SetSize(size);
        rec->SetState(state);
        rec->SetTimes(times_[0], times_[1], times_[2]);
        rec->SetValidFields(static_cast<uint32_t>(valid));
        *out = std::move(rec);
        return true;
      }
      case RECORD_RAW: {
        auto rec = std::make_unique<CRAWFileProperties>();
        if (!CommonFields(rec.get(), &size, &state) || !Runs(&runs)) return false;
        rec->SetSize(size);
        rec->SetState(state);
        rec->SetDataRunList(std::move(runs));
        *out = std::move(rec);
        return true;
      }
      case RECORD_FAT: {
        auto rec = std::make_unique<CFATFileProperties>();
        uint64_t first = 0, parent = 0;
        if (!CommonFields(rec.get(), &size, &state) || !r_.Bounded(0xFFFFFFFFu, &first) ||
            !r_.Bounded(0xFFFFFFFFu, &parent) || !Runs(&runs)) {
          return false;
        }
        rec->SetFirstCluster(static_cast<uint32_t>(first));
        rec->SetParentCluster(static_cast<uint32_t>(parent) - 1);
        return Finish(std::move(rec), size, state, std::move(runs), out);
      }
      case RECORD_NTFS: {
        auto rec = std::make_unique<CNTFSFileProperties>();
        uint64_t sector = 0, extensions = 0;
        if (!CommonFields(rec.get(), &size, &state) || !r_.U(&sector) || !r_.Bounded(r_.Remaining(), &extensions)) {
          return false;
        }
        std::vector<uint64_t> sectors(static_cast<size_t>(extensions));
        for (uint64_t& s : sectors) {
          if (!r_.U(&s)) return false;
        }
        if (!Runs(&runs)) return false;
        rec->SetRecordSector(sector);
        rec->SetExtensionSectors(std::move(sectors));
        return Finish(std::move(rec), size, state, std::move(runs), out);
      }
      default: {
        auto rec = std::make_unique<CCommonFileProperties>();
        if (!CommonFields(rec.get(), &size, &state) || !Runs(&runs)) return false;
        return Finish(std::move(rec), size, state, std::move(runs), out);
      }
    }
  }

  template <typename Record>
  bool Finish(std::unique_ptr<Record> rec, uint64_t size, uint16_t state, std::unique_ptr<IDataRunList> runs,
              std::unique_ptr<IFileProperties>* out) {
    rec->SetSize(size);
    rec->SetState(state);
    CommonTimes(rec.get());
    rec->SetDataRunList(std::move(runs));
    *out = std::move(rec);
    return true;
  }

  bool FileSystemFields(CFileSystemNode* fs) {
    int64_t type = 0, sectorsPerUnit = 0;
    uint64_t base = 0, used = 0;
    std::wstring label;
    ByteSpan info;
    if (!r_.S(&type) || type < INT32_MIN || type > INT32_MAX || !r_.U(&base) || !r_.S(&sectorsPerUnit) ||
        sectorsPerUnit < INT32_MIN || sectorsPerUnit > INT32_MAX || !r_.WideText(kMaxText, &label) ||
        !r_.Bounded(kVolumeInfoSize, &used) || !r_.Bytes(static_cast<size_t>(used), &info)) {
      return false;
    }
    uint64_t v[8];
    for (uint64_t& x : v) {
      if (!r_.U(&x)) return false;
    }
    for (int i : {0, 1, 4, 5, 6, 7}) {
      if (v[i] > 0xFFFFFFFFu) return false;
    }
    fs->SetFileSystemType(static_cast<int>(type));
    fs->SetLocation(base, static_cast<int>(sectorsPerUnit));
    fs->SetLabel(label);
    uint8_t block[kVolumeInfoSize] = {};
    std::memcpy(block, info.data(), info.size());
    fs->SetVolumeInfo(block);
    TreeStatistics& s = fs->MutableStatistics();
    s.files = static_cast<uint32_t>(v[0]);
    s.checkedFiles = static_cast<uint32_t>(v[1]);
    s.bytes = v[2];
    s.checkedBytes = v[3];
    s.compressedFiles = static_cast<uint32_t>(v[4]);
    s.checkedCompressedFiles = static_cast<uint32_t>(v[5]);
    s.encryptedFiles = static_cast<uint32_t>(v[6]);
    s.checkedEncryptedFiles = static_cast<uint32_t>(v[7]);
    return true;
  }

  // One node without its children; *children gets their count.
  CFileNode* Node(uint64_t* children) {
    uint64_t flags = 0;
    if (!r_.Bounded(kNodeFileSystemRoot, &flags)) return nullptr;
    std::unique_ptr<CFileNode> node;
    if (flags & kNodeFileSystemRoot) {
      auto fs = std::make_unique<CFileSystemNode>();
      if (!FileSystemFields(fs.get())) return nullptr;
      node = std::move(fs);
    } else {
      node = std::make_unique<CFileNode>();
    }
    std::unique_ptr<IFileProperties> record;
    // Every node takes at least one byte.
    if (!Record(&record) || !r_.Bounded(r_.Remaining(), children)) return nullptr;
    node->SetRecord(std::move(record));
    return node.release();
  }

  bool Tree(std::unique_ptr<CFileSystemNode>* out) {
    uint64_t children = 0;
    std::unique_ptr<CFileNode> top(Node(&children));
    if (!top || !top->IsFileSystemRoot()) return false;
    struct Open {
      CFileNode* node;
      uint64_t left;
    };
    std::vector<Open> open{{top.get(), children}};
    while (!open.empty()) {
      if (open.back().left == 0) {
        open.pop_back();
        continue;
      }
      --open.back().left;
      CFileNode* child = Node(&children);
      if (!child) return false;
      open.back().node->AppendChild(child);
      open.push_back({child, children});
    }
    if (!r_.AtEnd()) return false;
    out->reset(static_cast<CFileSystemNode*>(top.release()));
    return true;
  }

  bool Source(SourceIdentity* s) {
    int64_t type = 0;
    uint64_t samples = 0;
    if (!r_.Text(kMaxText, &s->path) || !r_.U(&s->startSector) || !r_.U(&s->sectorCount) || !r_.S(&type) ||
        type < INT32_MIN || type > INT32_MAX || !r_.Text(kMaxText, &s->model) || !r_.Text(kMaxText, &s->serial) ||
        !r_.Bounded(r_.Remaining() / 35, &samples)) {
      return false;
    }
    s->deviceType = static_cast<int32_t>(type);
    for (uint64_t i = 0; i < samples; ++i) {
      FingerprintSample f;
      uint64_t readable = 0;
      ByteSpan digest;
      if (!r_.U(&f.firstSector) || !r_.U(&f.sectorCount) || !r_.Bounded(1, &readable) ||
          !r_.Bytes(f.digest.size(), &digest)) {
        return false;
      }
      f.readable = readable != 0;
      std::memcpy(f.digest.data(), digest.data(), digest.size());
      s->fingerprint.push_back(f);
    }
    return r_.AtEnd();
  }

  bool Partitions(std::vector<FoundPartition>* out) {
    uint64_t count = 0;
    if (!r_.Bounded(r_.Remaining() / 14, &count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      FoundPartition p;
      int64_t type = 0;
      uint64_t spc = 0, rebuilt = 0;
      if (!r_.S(&type) || type < INT32_MIN || type > INT32_MAX || !r_.U(&p.bootSector) || !r_.U(&p.sectorCount) ||
          !r_.U(&p.unitBaseSector) || !r_.Bounded(0xFFFFFFFFu, &spc) || !r_.F64(&p.score) || !r_.Bounded(1, &rebuilt)) {
        return false;
      }
      p.fileSystemType = static_cast<int32_t>(type);
      p.sectorsPerCluster = static_cast<uint32_t>(spc);
      p.rebuilt = rebuilt != 0;
      out->push_back(p);
    }
    return r_.AtEnd();
  }

  bool Unreadable(SectorRanges* out) {
    uint64_t count = 0;
    if (!r_.Bounded(r_.Remaining() / 2, &count)) return false;
    uint64_t end = 0;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t gap = 0, length = 0;
      if (!r_.U(&gap) || !r_.U(&length) || length == 0 || gap > UINT64_MAX - end ||
          length > UINT64_MAX - (end + gap)) {
        return false;
      }
      out->Add(end + gap, length);
      end += gap + length;
    }
    return r_.AtEnd();
  }

  bool Saved(uint64_t* savedAt) {
    std::string program;
    // The program that saved it is for people reading the file; unknown
    // fields a later version adds after it are skipped.
    return r_.U(savedAt) && r_.Text(kMaxText, &program);
  }

  uint64_t times_[3] = {};

private:
  VarintReader& r_;
};

}  // namespace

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
  return std::move(out.Buffer());
}

bool DecodeScan(ByteSpan payload, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root) {
  VarintReader sections(payload);
  ScanFacts f;
  std::unique_ptr<CFileSystemNode> tree;
  bool haveSource = false;
  uint64_t seen = 0;
  while (!sections.AtEnd()) {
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
    VarintReader r(body);
    Decoder d(r);
    bool ok = true;
    switch (tag) {
      case SECTION_SOURCE: ok = haveSource = d.Source(&f.source); break;
      case SECTION_PARTITIONS: ok = d.Partitions(&f.partitions); break;
      case SECTION_UNREADABLE: ok = d.Unreadable(&f.unreadable); break;
      case SECTION_TREE: ok = d.Tree(&tree); break;
      case SECTION_SAVED: ok = d.Saved(&f.savedAt); break;
      default: break;
    }
    if (!ok) return false;
  }
  if (!haveSource || !tree) return false;
  *facts = std::move(f);
  *root = std::move(tree);
  return true;
}

}  // namespace qm
