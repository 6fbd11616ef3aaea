#include "raw/check/JpegSecondPiece.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fs/SearchBudget.h"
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
// A continuation must decode this far before it is decoded to its end:
// wrong data fails within the first few blocks.
constexpr uint64_t kFirstLookBytes = 512;
// Units passed between two questions whether the search is cancelled.
constexpr uint64_t kCancelEvery = 64;

uint64_t SectorsFor(uint64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

// Whether the bytes begin a file of a common kind: such a unit is another
// file's start, never a picture's continuation.
bool StartsAFile(const uint8_t* b) {
  static const struct {
    size_t at;
    const char* magic;
    size_t size;
  } kStarts[] = {
      {0, "\xFF\xD8\xFF", 3}, {0, "PK\x03\x04", 4}, {0, "\x89PNG", 4}, {0, "GIF8", 4},  {0, "RIFF", 4},
      {0, "%PDF", 4},         {4, "ftyp", 4},       {0, "II*\0", 4},   {0, "MM\0*", 4}, {0, "ID3", 3},
  };
  for (const auto& s : kStarts) {
    if (std::memcmp(b + s.at, s.magic, s.size) == 0) return true;
  }
  return false;
}

class Search {
public:
  Search(IStorageDev* device, const JpegPieceSearch& s) : device_(device), s_(s) {}

  // Decoded bytes are taken from the file's and the scan's budgets; false
  // once either is spent.
  bool Spend(uint64_t bytes) {
    spent_ += bytes;
    const bool scanLeft = !s_.budget || s_.budget->Spend(bytes);
    if (spent_ >= s_.fileBytes || !scanLeft) result_.budgetReached = true;
    return !result_.budgetReached;
  }
  bool OutOfBudget() {
    if (s_.budget && s_.budget->Exhausted()) result_.budgetReached = true;
    return result_.budgetReached || spent_ >= s_.fileBytes;
  }
  bool Cancelled() const { return s_.cancelled && s_.cancelled(); }

  JpegPieces Run();

private:
  // 1: the picture is whole with this continuation, 0: not, -1: stop.
  int Try(const CJpegWalker& paused, uint64_t end, uint64_t second);

  IStorageDev* device_;
  const JpegPieceSearch& s_;
  uint64_t spent_ = 0;
  JpegPieces result_;
};

int Search::Try(const CJpegWalker& paused, uint64_t end, uint64_t second) {
  const uint64_t firstSectors = end / kSectorSize;
  const uint64_t rest = std::min(SectorsFor(s_.maxBytes - end), device_->GetSectorCount() - second);
  CExtentContentSource joined(device_, {{s_.startSector, firstSectors}, {second, rest}}, end + rest * kSectorSize,
                              kSearchBlockBytes);
  uint8_t head[8];
  if (!joined.Read(end, head, sizeof head) || StartsAFile(head)) return 0;
  CJpegWalker trial = paused;
  trial.Rebind(joined);
  const uint64_t from = trial.ReadPosition();
  // The first blocks, then the rest up to what the budget leaves.
  bool pausedAgain = trial.Walk(end + kFirstLookBytes + CJpegWalker::kPauseMargin);
  if (pausedAgain) {
    if (!Spend(trial.ReadPosition() - from)) return -1;
    const uint64_t left = s_.fileBytes - spent_;
    const uint64_t at = trial.ReadPosition();
    pausedAgain = trial.Walk(at + left + CJpegWalker::kPauseMargin);
    result_.budgetReached |= pausedAgain;
    if (!Spend(trial.ReadPosition() - at)) return -1;
  } else if (!Spend(trial.ReadPosition() - from)) {
    return -1;
  }
  if (trial.Result().verdict != ContentVerdict::kWhole) return 0;
  result_ = {true, firstSectors, second, trial.Result().brokenAt, false};
  return 1;
}

JpegPieces Search::Run() {
  const uint64_t deviceSectors = device_->GetSectorCount();
  if (s_.unitSectors == 0 || s_.startSector >= deviceSectors || s_.startSector < s_.unitBase) return {};
  if (OutOfBudget()) return result_;
  // Whole as carved: a quick look at the markers says so without decoding.
  CExtentContentSource carved(device_, {{s_.startSector, SectorsFor(s_.carvedSize)}}, s_.carvedSize);
  CJpegWalker skim(carved);
  skim.SkimScans();
  skim.Walk();
  if (skim.Result().verdict != ContentVerdict::kBroken) return {};

  const uint64_t reach = std::min(SectorsFor(s_.maxBytes), deviceSectors - s_.startSector);
  CExtentContentSource contiguous(device_, {{s_.startSector, reach}}, reach * kSectorSize);
  CJpegWalker full(contiguous);
  full.Walk();
  if (full.Result().verdict != ContentVerdict::kBroken) return {};
  const uint64_t fault = full.Result().brokenAt;
  if (!Spend(fault)) return result_;

  // Unit boundaries, as offsets from the file's start, at or before the
  // fault; the first piece paused at each, nearest the start first.
  const uint64_t unitBytes = uint64_t{s_.unitSectors} * kSectorSize;
  const uint64_t lead = ((s_.startSector - s_.unitBase) % s_.unitSectors) * kSectorSize;
  const uint64_t lastEnd = (fault + lead) / unitBytes * unitBytes;
  std::vector<uint64_t> ends;
  for (int tried = kEndsTried - 1; tried >= 0; --tried) {
    if (lastEnd < uint64_t(tried + 1) * unitBytes) continue;
    const uint64_t end = lastEnd - uint64_t(tried) * unitBytes - lead;
    if (end != 0 && end < s_.maxBytes) ends.push_back(end);
  }
  std::vector<CJpegWalker> pausedAt;
  std::vector<uint64_t> pausedEnds;
  CJpegWalker walker(contiguous);
  for (uint64_t end : ends) {
    if (!walker.Walk(end)) break;
    pausedAt.push_back(walker);
    pausedEnds.push_back(end);
  }

  // The end nearest the fault first, and from it the nearest units on.
  for (size_t i = pausedAt.size(); i-- > 0;) {
    const uint64_t end = pausedEnds[i];
    uint32_t candidates = 0;
    uint64_t passed = 0;
    for (uint64_t second = s_.startSector + end / kSectorSize + s_.unitSectors;
         candidates < s_.maxCandidates && passed < kMaxUnitsPassed && second < deviceSectors;
         second += s_.unitSectors, ++passed) {
      if (passed % kCancelEvery == 0 && Cancelled()) return {};
      if (s_.mayContinue && !s_.mayContinue(second)) continue;
      ++candidates;
      if (Try(pausedAt[i], end, second) != 0) return result_;
    }
  }
  return result_;
}

}  // namespace

JpegPieces FindJpegSecondPiece(IStorageDev* device, const JpegPieceSearch& search) {
  return Search(device, search).Run();
}

}  // namespace qm::raw
