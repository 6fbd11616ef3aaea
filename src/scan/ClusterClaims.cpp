/*
 * Every extent of every non-empty, uncompressed file below top becomes a claim on absolute
 * sectors. The claims are sorted by first sector and swept with a list of those still open, and
 * Holder judges each overlap between two files. When one side holds the sectors, the loser's
 * overlapped bytes are recorded as overwritten; when neither does, each file lists the other as
 * sharing. At the end each file's overwritten parts are sorted by offset, passed to AddFilePart
 * and totalled.
 */
#include "scan/ClusterClaims.h"

#include <algorithm>

#include "fs/FileNode.h"
#include "scan/VolumeFiles.h"

namespace qm {

namespace {

constexpr uint64_t kSectorBytes = 512;

struct Claim {
  uint64_t first = 0;   // absolute sector
  uint64_t end = 0;     // one past the last
  uint64_t offset = 0;  // where in its file the first sector's bytes go
  size_t file = 0;
};

struct ClaimingFile {
  const CFileNode* node;
  bool live;
  uint64_t writeTime;
  uint64_t size;
};

// The sectors of the file's first GetSize() bytes, extent by extent.
void AddClaims(const CFileNode* node, size_t index, std::vector<Claim>* out) {
  const IFileProperties* r = node->GetRecord();
  const IDataRunList* runs = r->GetDataRunList();
  uint64_t base = 0;
  int perUnit = 0;
  if (!runs || runs->IsResident() || !node->GetLocation(&base, &perUnit) || perUnit <= 0) return;
  const uint64_t unit = static_cast<uint64_t>(perUnit);
  const uint64_t sectorsNeeded = (r->GetSize() + kSectorBytes - 1) / kSectorBytes;
  uint64_t done = 0;  // sectors of the file passed
  for (const DataRun& run : runs->Runs()) {
    if (done >= sectorsNeeded) break;
    // Runs come from the disk: a count that would overflow is cut.
    const uint64_t sectors = std::min(run.count, UINT64_MAX / unit) * unit;
    const uint64_t used = std::min(sectors, sectorsNeeded - done);
    if (run.start != kSparseRunStart && run.start <= (UINT64_MAX - base) / unit) {
      const uint64_t first = base + run.start * unit;
      // A claim whose end would overflow is dropped, though its sectors still count toward done,
      // as sparse runs do.
      if (used <= UINT64_MAX - first) out->push_back({first, first + used, done * kSectorBytes, index});
    }
    done += used;
  }
}

// Which of two files holds sectors both name: 0 the first, 1 the second,
// -1 neither.
int Holder(const ClaimingFile& a, const ClaimingFile& b) {
  // A file in use beats a deleted one, and two files in use share. Between deleted files the later
  // write time holds; a zero or equal time leaves it undecided.
  if (a.live && b.live) return -1;
  if (a.live) return 0;
  if (b.live) return 1;
  if (a.writeTime == 0 || b.writeTime == 0 || a.writeTime == b.writeTime) return -1;
  return a.writeTime > b.writeTime ? 0 : 1;
}

}  // namespace

bool IsDeletedNode(const CFileNode* node) {
  for (const CFileNode* n = node; n; n = n->GetParent()) {
    // A file under a deleted folder counts as deleted even when its own record does not.
    if (n->GetRecord() && (n->GetRecord()->GetState() & STATE_DELETED)) return true;
  }
  return false;
}

ClusterClaims::ClusterClaims(const CFileNode* top) {
  std::vector<ClaimingFile> files;
  std::vector<Claim> claims;
  ForEachFileOfVolume(top, [&](const CFileNode* n, const IFileProperties* r) {
    if (r->GetSize() == 0 || (r->GetAttributes() & ATTR_COMPRESSED)) return;
    // The creation time stands for the write time; the modification time is used only when the
    // creation time is 0.
    const uint64_t written = r->GetCreationTime() ? r->GetCreationTime() : r->GetModificationTime();
    files.push_back({n, !IsDeletedNode(n), written, r->GetSize()});
    AddClaims(n, files.size() - 1, &claims);
  });
  std::sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.first < b.first; });

  std::vector<Claim> active;
  for (const Claim& c : claims) {
    // Claims ending at or before c.first cannot overlap c or any later claim, because claims are
    // sorted by first sector.
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Claim& a) { return a.end <= c.first; }),
                 active.end());
    for (const Claim& a : active) {
      if (a.file == c.file) continue;
      // Every active claim starts at or before c.first, so the overlap runs from c.first to the
      // smaller end.
      const uint64_t end = std::min(a.end, c.end);
      const int holder = Holder(files[a.file], files[c.file]);
      if (holder < 0) {
        auto note = [&](size_t one, size_t other) {
          auto& with = claims_[files[one].node].sharesWith;
          if (std::find(with.begin(), with.end(), files[other].node) == with.end()) with.push_back(files[other].node);
        };
        note(a.file, c.file);
        note(c.file, a.file);
        continue;
      }
      const Claim& lost = holder == 0 ? c : a;
      // Example: a losing claim at sector 100 with offset 0, c.first 104 and end 110 give offset
      // 2048 and length 3072, cut at the file's size.
      const uint64_t offset = lost.offset + (c.first - lost.first) * kSectorBytes;
      const uint64_t size = files[lost.file].size;
      // Overlap lying past the file's size is not recorded.
      if (offset < size) {
        claims_[files[lost.file].node].overwritten.push_back({offset, std::min((end - c.first) * kSectorBytes,
                                                                               size - offset)});
      }
    }
    active.push_back(c);
  }
  for (auto& [node, on] : claims_) {
    std::vector<FilePart> parts = std::move(on.overwritten);
    std::sort(parts.begin(), parts.end(), [](const FilePart& a, const FilePart& b) { return a.offset < b.offset; });
    on.overwritten.clear();
    for (const FilePart& p : parts) AddFilePart(on.overwritten, p.offset, p.length);
    on.overwrittenBytes = 0;
    for (const FilePart& p : on.overwritten) on.overwrittenBytes += p.length;
  }
}

const ClaimsOnFile& ClusterClaims::Of(const CFileNode* file) const {
  // Every file without claims gets this one shared empty result.
  static const ClaimsOnFile kNone;
  const auto it = claims_.find(file);
  return it == claims_.end() ? kNone : it->second;
}

}  // namespace qm
