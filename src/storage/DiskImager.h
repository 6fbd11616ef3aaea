// Copies a failing device into an image, good areas first. Three passes:
//   1. copying: 1 MiB reads through the non-tried areas (forward, or from
//      the end with reverse); a failed read is marked non-trimmed and,
//      after repeated failures, the pass skips further ahead each time
//      (1 MiB, doubling up to 1/16 of the device or 64 MiB) so that a bad
//      region does not stall it;
//   2. splitting: every area left (skipped or failed) is read again, failed
//      reads split in halves down to 8 sectors and those sector by sector,
//      so only the sectors that really fail end up bad;
//   3. retrying: the bad sectors are read once more, retries times.
// The map is saved (see SaveRescueMap) after every 1 MiB block of
// progress, and once a second while a block is split, always after the
// image was written, so a stop, a kill or a crash leaves a map that never
// claims more than the image holds, and a new run over the same map picks
// up what is not yet finished. The source is only read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/IImagerCallback.h"
#include "storage/IStorageDev.h"
#include "storage/ImageFile.h"
#include "storage/RescueMap.h"

namespace qm {

struct ImagerOptions {
  int retries = 1;
  bool reverse = false;
  // The shortest gap between two progress calls (the last call comes in
  // any case).
  std::chrono::milliseconds progressGap{100};
};

enum class ImagerResult {
  FINISHED,      // every pass ran; bad sectors may remain
  STOPPED,       // the callback asked to stop
  WRITE_FAILED,  // the image could not be written
  MAP_FAILED,    // the map could not be saved
  SOURCE_GONE,   // the source stopped answering (removed)
};

class DiskImager {
public:
  static constexpr uint64_t kChunkSectors = 2048;  // 1 MiB
  static constexpr uint64_t kScrapeSectors = 8;    // split no further: read sector by sector

  // map covers the source (a fresh one, or one loaded to resume); it is
  // saved to mapPath with heading as its first comment lines. Nothing is
  // owned; all must outlive Run.
  DiskImager(IStorageDev* source, ImageFile* image, RescueMap* map, std::string mapPath,
             std::vector<std::string> heading, ImagerOptions options, IImagerCallback* callback);

  ImagerResult Run();
  // The system's error number of a failed write of the image or the map.
  int SystemError() const { return systemError_; }

  // The progress figures of map over a run of seconds that rescued
  // rescuedByRun bytes.
  static ImagerProgress Measure(const RescueMap& map, double seconds, uint64_t rescuedByRun);

private:
  // Reads [first, first + count) into the image; the map marks it finished,
  // or failStatus when the read fails.
  bool Attempt(uint64_t first, uint64_t count, char failStatus);
  // Records where the run is, saves the map (at once when a block is done)
  // and reports; false when the run must end (result_ says why).
  bool Commit(uint64_t nextSector, bool blockDone);
  bool CopyPass();
  bool SplitPass();
  bool Split(uint64_t first, uint64_t count);
  bool RetryPass();
  bool Halted() const { return result_ != ImagerResult::FINISHED; }
  bool SaveMap(bool sync);
  // The first non-tried block ending after sector at, or the last one
  // starting before it in reverse; false when none is left.
  bool NextNonTried(uint64_t at, uint64_t* first, uint64_t* end) const;

  IStorageDev* source_;
  ImageFile* image_;
  RescueMap* map_;
  std::string mapPath_;
  std::vector<std::string> heading_;
  ImagerOptions options_;
  IImagerCallback* callback_;

  uint64_t sectors_ = 0;
  std::vector<unsigned char> buffer_;
  ImagerResult result_ = ImagerResult::FINISHED;
  int systemError_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastReport_;
  std::chrono::steady_clock::time_point lastSave_;
  bool reported_ = false;
  uint64_t rescuedAtStart_ = 0;
  // Where a stopped copying pass goes on.
  std::optional<uint64_t> resumePos_;
};

}  // namespace qm
