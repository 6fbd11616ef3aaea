/*
 * Turns the scan's raw positions into progress-bar steps and time-left text, and hands them to the
 * panel as signals. SetRange has to come first, because it fixes the scale, the scaled range and
 * the start tick that SetPosition divides by and measures from. The statistics are copied in and
 * out under their own mutex.
 */
#include "ui/scanning/IntelligentSearchCallback.h"

#include "app/TextIds.h"
#include "ui/scanning/ScanEstimate.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/TimeText.h"

CIntelligentSearchCallback::CIntelligentSearchCallback(Clock clock) : clock_(clock ? std::move(clock) : SteadyMs) {}

void CIntelligentSearchCallback::SetRange(uint64_t low, uint64_t high) {
  scale_ = ProgressScale(low, high);
  scaledRange_ = high > low ? (high - low) / scale_ : 0;
  startTick_ = clock_();
  emit rangeChanged(static_cast<int>(scaledRange_));
}

void CIntelligentSearchCallback::SetPosition(uint64_t position) {
  const int64_t now = clock_();
  // The first position only starts the throttle clock and shows nothing.
  if (!clockStarted_) {
    clockStarted_ = true;
    lastUpdate_ = now;
    return;
  }
  if (now - lastUpdate_ < kUpdateGapMs) return;
  lastUpdate_ = now;

  const uint64_t done = position / scale_;
  QString estimate;
  if (done > 0) {
    const int64_t remaining = RemainingMs(scaledRange_, done, now - startTick_);
    // Once an estimate of a second or more has been shown, later ones stay numeric even when they
    // drop under a second, so the text never goes back to the calculating message.
    if (remaining >= 1000 || estimateShown_) {
      estimateShown_ = true;
      estimate = HmsText(remaining);
    } else {
      estimate = UiText(qm::text::kCalculating318);
    }
  }
  emit progressChanged(static_cast<int>(done), estimate);
}

void CIntelligentSearchCallback::GetStatistics(ScanStatistics* out) {
  std::lock_guard<std::mutex> hold(statisticsLock_);
  *out = statistics_;
}

void CIntelligentSearchCallback::SetStatistics(const ScanStatistics* in) {
  std::lock_guard<std::mutex> hold(statisticsLock_);
  statistics_ = *in;
}
