#include "raw/RAWSearchController.h"

#include <algorithm>
#include <cstring>

#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "raw/AnalyserRegistry.h"
#include "storage/IStorageDev.h"
#include "storage/RingView.h"

namespace {

// Blocks read by the engine itself (a device other than the ring) are read
// in pieces of this many sectors.
constexpr uint64_t kOwnReadSectors = 6144;

uint16_t SectorKey(const uint8_t* sector) { return static_cast<uint16_t>(sector[0] | (sector[1] << 8)); }

}  // namespace

CRAWSearchController::CRAWSearchController() = default;
CRAWSearchController::~CRAWSearchController() = default;

void CRAWSearchController::SetRawFileSet(IIterator<CRawFileInfo*>* carvedFiles) {
  auto* iterator = dynamic_cast<SetIterator*>(carvedFiles);
  set_ = iterator ? iterator->Set() : nullptr;
}

void CRAWSearchController::BeginSearch() {
  AnalyserList analysers;
  CreateAnalysers(GetScanOptions().rawFileTypes, analysers);
  BeginSearchWith(std::move(analysers));
}

void CRAWSearchController::BeginSearchWith(AnalyserList analysers) {
  signatures_.clear();
  offsetGroups_.clear();
  keyBits_.fill(0);
  analysers_ = std::move(analysers);

  std::vector<SignatureEntry> registered;
  for (const auto& analyser : analysers_) analyser->RegisterSignatures(registered);
  for (SignatureEntry& e : registered) {
    if (e.bytes.size() < 2 || !e.analyser) continue;
    if (e.offset == 0) {
      signatures_.push_back(std::move(e));
    } else if (e.offset + e.bytes.size() <= kSectorSize) {
      auto group = std::find_if(offsetGroups_.begin(), offsetGroups_.end(),
                                [&](const OffsetGroup& g) { return g.offset == e.offset; });
      if (group == offsetGroups_.end()) {
        group = offsetGroups_.insert(offsetGroups_.end(), OffsetGroup{e.offset, {}, {}});
      }
      group->entries.push_back(std::move(e));
    }
  }
  auto byKey = [](const SignatureEntry& a, const SignatureEntry& b) { return a.Key() < b.Key(); };
  std::stable_sort(signatures_.begin(), signatures_.end(), byKey);
  for (const SignatureEntry& e : signatures_) keyBits_[e.Key() >> 6] |= 1ull << (e.Key() & 63);
  for (OffsetGroup& g : offsetGroups_) {
    std::stable_sort(g.entries.begin(), g.entries.end(), byKey);
    for (const SignatureEntry& e : g.entries) g.keyBits[e.Key() >> 6] |= 1ull << (e.Key() & 63);
  }
}

int CRAWSearchController::SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) {
  if (analysers_.empty() || sectorCount == 0 || !device_) return 1;

  // The scan's ring holds the block already: read it where it lies.
  if (const ByteSpan view = qm::RingView(device_, firstSector, sectorCount); !view.empty()) {
    SearchSectors(view.data(), firstSector, sectorCount, statistics);
    return 1;
  }

  // Any other device (or a block that is not the ring's current one): read
  // it ourselves; a piece that cannot be read is skipped.
  for (uint64_t done = 0; done < sectorCount; done += kOwnReadSectors) {
    uint64_t count = std::min(kOwnReadSectors, sectorCount - done);
    blockBuffer_.resize(count * kSectorSize);
    if (!device_->ReadSectors(blockBuffer_.data(), firstSector + done, count)) continue;
    SearchSectors(blockBuffer_.data(), firstSector + done, count, statistics);
  }
  return 1;
}

void CRAWSearchController::SearchSectors(const uint8_t* data, uint64_t firstSector, uint64_t count,
                                         ScanStatistics* statistics) {
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* sector = data + i * kSectorSize;
    uint32_t head;
    std::memcpy(&head, sector, sizeof(head));
    if (head == 0) continue;
    uint16_t key = SectorKey(sector);
    bool keyed = (keyBits_[key >> 6] >> (key & 63)) & 1;
    if (!keyed && offsetGroups_.empty()) continue;

    if (!spare_) spare_ = std::make_unique<CRawFileInfo>();
    IRawFileAnalyser* hit = nullptr;
    // The start sector is known to the header test: an analyser can tell a
    // header inside a file it sized before from a new file.
    auto check = [&](IRawFileAnalyser* analyser) {
      *spare_ = CRawFileInfo{};
      spare_->startSector = firstSector + i;
      if (analyser->CheckHeader(sector, spare_.get(), this) == 0) return false;
      hit = analyser;
      return true;
    };
    auto byKey = [](const SignatureEntry& e, uint16_t k) { return e.Key() < k; };
    if (keyed) {
      auto it = std::lower_bound(signatures_.begin(), signatures_.end(), key, byKey);
      for (; it != signatures_.end() && it->Key() == key; ++it) {
        if (check(it->analyser)) break;
      }
    }
    for (const OffsetGroup& g : offsetGroups_) {
      if (hit) break;
      const uint8_t* at = sector + g.offset;
      uint16_t k = SectorKey(at);
      if (!((g.keyBits[k >> 6] >> (k & 63)) & 1)) continue;
      auto it = std::lower_bound(g.entries.begin(), g.entries.end(), k, byKey);
      for (; it != g.entries.end() && it->Key() == k; ++it) {
        if (std::memcmp(at, it->bytes.data(), it->bytes.size()) == 0 && check(it->analyser)) break;
      }
    }
    if (!hit) continue;

    spare_->analyser = hit;
    spare_->analyserType = hit->GetType();
    Record(std::move(spare_), statistics);
  }
}

void CRAWSearchController::Record(std::unique_ptr<CRawFileInfo> record, ScanStatistics* statistics) {
  if (!set_) return;
  CRawFileInfo* r = record.get();
  // One record per sector: a sector recorded before keeps its record.
  if (!set_->Insert(std::move(record))) return;
  if (statistics) {
    statistics->counters[STAT_FILES_IDENTIFIED] += 1;
    statistics->counters[STAT_TOTAL_FILES] += 1;
  }
  if (r->size == 0) {
    // A failed or throwing walk leaves the file unsized, which hides it.
    try {
      if (r->analyser->ComputeSize(r, device_) == 0) r->size = 0;
    } catch (...) {
      r->size = 0;
    }
  }
  CapCarvedSize(r, device_->GetSectorCount());
}

void CapCarvedSize(CRawFileInfo* record, uint64_t deviceSectors) {
  // Whatever a header claims, a carved file ends with the device and is
  // never larger than the largest carved size: one crafted length must not
  // make a run ask for terabytes of room.
  const uint64_t toEnd = record->startSector < deviceSectors ? (deviceSectors - record->startSector) * kSectorSize : 0;
  const uint64_t cap = std::min(toEnd, GetScanOptions().maxRawFileSize);
  if (record->size > cap) {
    record->size = cap;
    record->cut = true;
  }
}
