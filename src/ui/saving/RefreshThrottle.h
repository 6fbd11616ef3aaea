// How a saving dialog, told of progress on the writer's thread, asks the
// user-interface thread to show it: at most one refresh waits at a time,
// and none comes before the gap since the last one has passed. The caller
// holds its own lock around every call.
#pragma once

#include <cstdint>

class RefreshThrottle {
public:
  // dueAtGap: a refresh is due once exactly gapMs have passed (the saving
  // dialog) rather than only after more (the one-file dialog).
  RefreshThrottle(int64_t gapMs, bool dueAtGap) : gapMs_(gapMs), dueAtGap_(dueAtGap) {}

  // The run starts: the gap counts from now.
  void Start(int64_t now) { last_ = now; }
  // Whether the gap since the last refresh has passed.
  bool Due(int64_t now) const { return dueAtGap_ ? now - last_ >= gapMs_ : now - last_ > gapMs_; }
  // True when a refresh should be queued now; it counts as queued until
  // Shown. The clock is read only when no refresh is queued.
  template <class Clock>
  bool Claim(const Clock& clock) {
    if (queued_ || !Due(clock())) return false;
    queued_ = true;
    return true;
  }
  // A refresh showed the counters at now.
  void Shown(int64_t now) {
    last_ = now;
    queued_ = false;
  }

private:
  int64_t gapMs_;
  bool dueAtGap_;
  int64_t last_ = 0;
  bool queued_ = false;
};
