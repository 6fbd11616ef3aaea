/*
 * Copies a failing source into an image file while a rescue map records the status of each byte
 * range. Run works through three passes in order. CopyPass reads untried areas in 1 MiB steps and
 * jumps ahead after repeated failures. SplitPass halves every failed or skipped step down to
 * single sectors, and RetryPass rereads bad sectors a set number of times. Every read goes through
 * Attempt, which writes good data and marks the map. Every step goes through Commit, which saves
 * the map, reports progress and decides whether to go on.
 */
#include "storage/DiskImager.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "storage/RescueMapFile.h"

namespace qm {

namespace {

// Inside a 1 MiB step that is being split, the map is saved once a second
// at most: a dead area is read sector by sector, and saving the map after
// each of those reads would cost more than the reads.
constexpr std::chrono::seconds kSplitSaveGap{1};
// Caps how far CopyPass jumps past a run of failures.
constexpr uint64_t kLargestSkip = 131072;  // 64 MiB

bool IsFailed(char status) {
  // These statuses add to the bad bytes and bad areas; untried blocks are pending, not failed.
  return status == RESCUE_NON_TRIMMED || status == RESCUE_NON_SCRAPED || status == RESCUE_BAD_SECTOR;
}

struct Area {
  uint64_t first;
  uint64_t end;
  char status;
};

// The blocks of the given statuses, in whole sectors, in the pass's order.
std::vector<Area> AreasOf(const RescueMap& map, const char* statuses, bool reverse) {
  std::vector<Area> areas;
  for (const RescueBlock& b : map.Blocks()) {
    if (!std::char_traits<char>::find(statuses, std::char_traits<char>::length(statuses), b.status)) continue;
    // The start rounds down and the end rounds up, so every touched sector is covered: a 100-byte
    // block at byte 1000 gives sectors [1, 3).
    areas.push_back({b.pos / kSectorSize, (b.pos + b.size + kSectorSize - 1) / kSectorSize, b.status});
  }
  if (reverse) std::reverse(areas.begin(), areas.end());
  return areas;
}

std::string NowText() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

DiskImager::DiskImager(IStorageDev* source, ImageFile* image, RescueMap* map, std::string mapPath,
                       std::vector<std::string> heading, ImagerOptions options, IImagerCallback* callback)
    : source_(source),
      image_(image),
      map_(map),
      mapPath_(std::move(mapPath)),
      heading_(std::move(heading)),
      options_(options),
      callback_(callback) {}

ImagerProgress DiskImager::Measure(const RescueMap& map, double seconds, uint64_t rescuedByRun) {
  ImagerProgress p;
  p.totalBytes = map.End() - map.Begin();
  bool inBadArea = false;
  for (const RescueBlock& b : map.Blocks()) {
    if (b.status == RESCUE_FINISHED) p.rescuedBytes += b.size;
    if (IsFailed(b.status)) p.badBytes += b.size;
    if (b.status != RESCUE_FINISHED && b.status != RESCUE_BAD_SECTOR) p.pendingBytes += b.size;
    // Adjacent failed blocks form one area, counted once.
    if (IsFailed(b.status) && !inBadArea) ++p.badAreas;
    inBadArea = IsFailed(b.status);
  }
  p.phase = map.currentStatus;
  p.pass = map.currentPass;
  p.position = map.currentPos;
  p.seconds = seconds;
  if (seconds > 0) p.bytesPerSecond = static_cast<double>(rescuedByRun) / seconds;
  // With nothing rescued yet in this run, secondsLeft is not set.
  if (p.pendingBytes == 0) p.secondsLeft = 0;
  else if (p.bytesPerSecond > 0) p.secondsLeft = static_cast<double>(p.pendingBytes) / p.bytesPerSecond;
  return p;
}

bool DiskImager::SaveMap(bool sync) {
  std::vector<std::string> comments = heading_;
  comments.push_back("Current time: " + NowText());
  // The time is taken even when the save fails, so Commit does not try again before the next gap
  // or block end.
  lastSave_ = std::chrono::steady_clock::now();
  return SaveRescueMap(mapPath_, *map_, comments, sync);
}

bool DiskImager::Attempt(uint64_t first, uint64_t count, char failStatus) {
  const bool ok = source_->ReadSectors(buffer_.data(), first, count);
  // A failed read writes nothing; only a failed write of good data ends the run, and that range is
  // left unmarked.
  if (ok && !image_->Write(first, buffer_.data(), count)) {
    systemError_ = errno;
    result_ = ImagerResult::WRITE_FAILED;
    return false;
  }
  map_->Mark(first * kSectorSize, count * kSectorSize, ok ? static_cast<char>(RESCUE_FINISHED) : failStatus);
  // A removed card fails every read at once; asking its size tells.
  if (!ok && source_->GetSectorCount() == 0) result_ = ImagerResult::SOURCE_GONE;
  return ok;
}

bool DiskImager::Commit(uint64_t nextSector, bool blockDone) {
  map_->currentPos = nextSector * kSectorSize;
  const auto now = std::chrono::steady_clock::now();
  // The save comes before the halt check, so a step that was already read is recorded even when
  // the run stops here.
  if ((blockDone || now - lastSave_ >= kSplitSaveGap) && !SaveMap(false)) {
    systemError_ = errno;
    result_ = ImagerResult::MAP_FAILED;
  }
  if (Halted()) return false;
  // The first call always reports; later calls report at most once per progressGap.
  if (!reported_ || now - lastReport_ >= options_.progressGap) {
    reported_ = true;
    lastReport_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const ImagerProgress p = Measure(*map_, seconds, map_->BytesWith(RESCUE_FINISHED) - rescuedAtStart_);
    if (callback_ && callback_->OnProgress(p, *map_) == -1) result_ = ImagerResult::STOPPED;
  }
  return !Halted();
}

bool DiskImager::NextNonTried(uint64_t at, uint64_t* first, uint64_t* end) const {
  const std::vector<RescueBlock>& blocks = map_->Blocks();
  const uint64_t pos = at * kSectorSize;
  if (!options_.reverse) {
    // The binary search needs blocks ordered by position. It finds the first block whose end lies
    // past pos, and first is clipped to at so sectors behind it are not reread.
    for (auto it = std::upper_bound(blocks.begin(), blocks.end(), pos,
                                    [](uint64_t p, const RescueBlock& b) { return p < b.pos + b.size; });
         it != blocks.end(); ++it) {
      if (it->status != RESCUE_NON_TRIED) continue;
      *first = std::max(at, it->pos / kSectorSize);
      *end = (it->pos + it->size + kSectorSize - 1) / kSectorSize;
      return true;
    }
    return false;
  }
  // In reverse, the search starts at the first block starting at or past pos and walks back,
  // clipping end to at.
  auto it = std::lower_bound(blocks.begin(), blocks.end(), pos, [](const RescueBlock& b, uint64_t p) { return b.pos < p; });
  while (it != blocks.begin()) {
    --it;
    if (it->status != RESCUE_NON_TRIED) continue;
    *first = it->pos / kSectorSize;
    *end = std::min(at, (it->pos + it->size + kSectorSize - 1) / kSectorSize);
    return true;
  }
  return false;
}

bool DiskImager::CopyPass() {
  map_->currentStatus = RESCUE_NON_TRIED;
  map_->currentPass = 1;
  uint64_t at = options_.reverse ? sectors_ : 0;
  // A stopped copying pass goes on where it stopped; what lies behind that
  // point was skipped and is left to the splitting pass.
  if (resumePos_) at = *resumePos_ / kSectorSize;
  // For 2,000,000 sectors this gives 125,000, under the 131,072 cap.
  const uint64_t largestSkip = std::clamp(sectors_ / 16, kChunkSectors, kLargestSkip);
  uint64_t failures = 0;
  uint64_t skip = 0;
  uint64_t first = 0;
  uint64_t end = 0;
  while (NextNonTried(at, &first, &end)) {
    // Reads keep to whole 1 MiB steps of the device.
    uint64_t from = first;
    // A step ends at the next kChunkSectors boundary or the area's end, so only an unaligned first
    // step is short.
    uint64_t to = std::min(end, (first / kChunkSectors + 1) * kChunkSectors);
    if (options_.reverse) {
      to = end;
      // In reverse, a step starts at the boundary at or below end − 1.
      from = std::max(first, (end - 1) / kChunkSectors * kChunkSectors);
    }
    const bool ok = Attempt(from, to - from, RESCUE_NON_TRIMMED);
    if (ok) {
      failures = 0;
      skip = 0;
    } else if (++failures >= 2) {
      // A first failure skips nothing. A second in a row skips kChunkSectors, and each further one
      // doubles the skip up to largestSkip; a good read resets both.
      skip = skip ? std::min(skip * 2, largestSkip) : kChunkSectors;
    }
    if (options_.reverse) at = from > skip ? from - skip : 0;
    else at = std::min(sectors_, to + (ok ? 0 : skip));
    if (!Commit(at, true)) return false;
    if (options_.reverse && at == 0) break;
  }
  return true;
}

bool DiskImager::Split(uint64_t first, uint64_t count) {
  // At this size each sector is tried alone, and a failure marks it bad.
  if (count <= kScrapeSectors) {
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t s = options_.reverse ? first + count - 1 - i : first + i;
      Attempt(s, 1, RESCUE_BAD_SECTOR);
      if (!Commit(s, false)) return false;
    }
    return true;
  }
  // Halves on 4 KiB steps where the size allows.
  uint64_t half = count / 2 / kScrapeSectors * kScrapeSectors;
  // When half a range is less than one 4 KiB step, rounding gives 0, so the range is split evenly
  // instead.
  if (half == 0) half = count / 2;
  const Area halves[2] = {{first, first + half, 0}, {first + half, first + count, 0}};
  for (int i = 0; i < 2; ++i) {
    const Area& h = halves[options_.reverse ? 1 - i : i];
    const bool ok = Attempt(h.first, h.end - h.first, RESCUE_NON_SCRAPED);
    if (!Commit(h.first, false)) return false;
    // Only a failed half is split further.
    if (!ok && !Split(h.first, h.end - h.first)) return false;
  }
  return true;
}

bool DiskImager::SplitPass() {
  map_->currentStatus = RESCUE_NON_TRIMMED;
  map_->currentPass = 1;
  for (const Area& area : AreasOf(*map_, "?*/", options_.reverse)) {
    // Whole 1 MiB steps of the device, in the pass's direction.
    std::vector<Area> pieces;
    for (uint64_t from = area.first; from < area.end;) {
      const uint64_t to = std::min(area.end, (from / kChunkSectors + 1) * kChunkSectors);
      pieces.push_back({from, to, area.status});
      from = to;
    }
    if (options_.reverse) std::reverse(pieces.begin(), pieces.end());
    for (const Area& piece : pieces) {
      // A non-tried piece (skipped by the copying pass) is read whole first;
      // a failed one is known to fail and is split at once.
      bool ok = false;
      if (piece.status == RESCUE_NON_TRIED) {
        ok = Attempt(piece.first, piece.end - piece.first, RESCUE_NON_SCRAPED);
        // A good whole read saves the map at once; a failed one waits until its split is done.
        if (!Commit(piece.first, ok)) return false;
      }
      // After splitting, the map is saved with the position at the piece's end.
      if (!ok && (!Split(piece.first, piece.end - piece.first) || !Commit(piece.end, true))) return false;
    }
  }
  return true;
}

bool DiskImager::RetryPass() {
  // A retries value of 0 or less skips this pass.
  for (int pass = 1; pass <= options_.retries; ++pass) {
    map_->currentStatus = RESCUE_BAD_SECTOR;
    map_->currentPass = pass;
    // The areas are recomputed on each pass, so sectors recovered in one pass drop out of the
    // next.
    for (const Area& area : AreasOf(*map_, "-", options_.reverse)) {
      for (uint64_t i = 0; i < area.end - area.first; ++i) {
        const uint64_t s = options_.reverse ? area.end - 1 - i : area.first + i;
        Attempt(s, 1, RESCUE_BAD_SECTOR);
        if (!Commit(s, false)) return false;
      }
      if (!Commit(area.end, true)) return false;
    }
  }
  return true;
}

ImagerResult DiskImager::Run() {
  start_ = std::chrono::steady_clock::now();
  lastSave_ = start_;
  rescuedAtStart_ = map_->BytesWith(RESCUE_FINISHED);
  sectors_ = (map_->End() + kSectorSize - 1) / kSectorSize;
  buffer_.assign(kChunkSectors * kSectorSize, 0);
  // Where a stopped copying pass was; a map that was never read from
  // starts at the beginning (or the end).
  const bool fresh = map_->AreasWith(RESCUE_NON_TRIED) == map_->Blocks().size();
  if (map_->currentStatus == RESCUE_NON_TRIED && !fresh) resumePos_ = map_->currentPos;

  // A halted pass skips the later ones, and the map is marked finished only when all three
  // complete.
  if (CopyPass() && SplitPass() && RetryPass()) {
    map_->currentStatus = RESCUE_FINISHED;
    map_->currentPass = 1;
    map_->currentPos = 0;
  }
  // The image reaches the disk before the map that describes it.
  if (result_ != ImagerResult::WRITE_FAILED && !image_->Sync()) {
    systemError_ = errno;
    result_ = ImagerResult::WRITE_FAILED;
  }
  // A save that fails after a halt keeps the halt's result.
  if (!SaveMap(true) && !Halted()) {
    systemError_ = errno;
    result_ = ImagerResult::MAP_FAILED;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (callback_) {
    // The final report is always sent, and its return value is ignored.
    callback_->OnProgress(Measure(*map_, seconds, map_->BytesWith(RESCUE_FINISHED) - rescuedAtStart_), *map_);
  }
  return result_;
}

}  // namespace qm
