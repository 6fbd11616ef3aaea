#include "raw/check/JpegSecondPiece.h"

#include <algorithm>
#include <vector>

#include "raw/check/ContentSource.h"
#include "raw/check/JpegWalker.h"
#include "storage/IStorageDev.h"

namespace qm::raw {

namespace {

// The fault shows some bytes after the wrong piece begins: the first piece
// is tried ending on this many unit boundaries before it.
constexpr int kEndsTried = 4;
constexpr uint64_t kSearchBlockBytes = 4096;
// Units held by files are passed over, but only so many.
constexpr uint64_t kMaxUnitsPassed = uint64_t{1} << 20;

uint64_t SectorsFor(uint64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

}  // namespace

JpegPieces FindJpegSecondPiece(IStorageDev* device, const JpegPieceSearch& s) {
  const uint64_t deviceSectors = device->GetSectorCount();
  if (s.unitSectors == 0 || s.startSector >= deviceSectors || s.startSector < s.unitBase) return {};
  // Whole as carved: a quick look at the markers says so without decoding.
  CExtentContentSource carved(device, {{s.startSector, SectorsFor(s.carvedSize)}}, s.carvedSize);
  CJpegWalker skim(carved);
  skim.SkimScans();
  skim.Walk();
  if (skim.Result().verdict != ContentVerdict::kBroken) return {};

  const uint64_t reach = std::min(SectorsFor(s.maxBytes), deviceSectors - s.startSector);
  CExtentContentSource contiguous(device, {{s.startSector, reach}}, reach * kSectorSize);
  CJpegWalker full(contiguous);
  full.Walk();
  if (full.Result().verdict != ContentVerdict::kBroken) return {};
  const uint64_t fault = full.Result().brokenAt;

  // Unit boundaries, as offsets from the file's start, at or before the
  // fault.
  const uint64_t unitBytes = uint64_t{s.unitSectors} * kSectorSize;
  const uint64_t lead = ((s.startSector - s.unitBase) % s.unitSectors) * kSectorSize;
  const uint64_t lastEnd = (fault + lead) / unitBytes * unitBytes;
  for (int tried = 0; tried < kEndsTried; ++tried) {
    if (lastEnd < uint64_t(tried + 1) * unitBytes) break;
    const uint64_t end = lastEnd - uint64_t(tried) * unitBytes - lead;
    if (end == 0 || end >= s.maxBytes) continue;
    CJpegWalker paused(contiguous);
    if (!paused.Walk(end)) continue;
    const uint64_t firstSectors = end / kSectorSize;
    uint32_t candidates = 0;
    uint64_t passed = 0;
    for (uint64_t second = s.startSector + firstSectors + s.unitSectors;
         candidates < s.maxCandidates && passed < kMaxUnitsPassed && second < deviceSectors;
         second += s.unitSectors, ++passed) {
      if (s.mayContinue && !s.mayContinue(second)) continue;
      ++candidates;
      const uint64_t rest = std::min(SectorsFor(s.maxBytes - end), deviceSectors - second);
      CExtentContentSource joined(device, {{s.startSector, firstSectors}, {second, rest}},
                                  end + rest * kSectorSize, kSearchBlockBytes);
      CJpegWalker trial = paused;
      trial.Rebind(joined);
      trial.Walk();
      if (trial.Result().verdict == ContentVerdict::kWhole) {
        return {true, firstSectors, second, trial.Result().brokenAt};
      }
    }
  }
  return {};
}

}  // namespace qm::raw
