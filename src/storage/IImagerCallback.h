// What the imager tells its front end while it runs, on the imager's thread.
#pragma once

#include <cstdint>

namespace qm {

class RescueMap;

struct ImagerProgress {
  uint64_t totalBytes = 0;
  uint64_t rescuedBytes = 0;  // finished
  uint64_t badBytes = 0;      // tried and failed: bad sectors and areas not yet split
  uint64_t badAreas = 0;      // runs of failed blocks
  uint64_t pendingBytes = 0;  // still to be read: non-tried and failed areas not yet split
  char phase = '?';           // the map's status-line phase
  int pass = 1;
  uint64_t position = 0;      // byte being tried
  double seconds = 0;         // since this run started
  double bytesPerSecond = 0;  // rescued by this run over its time
  double secondsLeft = -1;    // pending bytes at that rate; -1 while unknown
};

class IImagerCallback {
public:
  // Called after reads (at most as often as the imager's options allow) and
  // once at the end, with the map as it stands. -1 stops the imager after
  // the read in progress; the image and the map written so far agree.
  virtual int OnProgress(const ImagerProgress& progress, const RescueMap& map) = 0;
  virtual ~IImagerCallback() = default;
};

}  // namespace qm
