/*
 * Keeps a build's progress under lock_ for the builders and hands it to the panel as Snapshots.
 * Each builder call marks the callback as used, updates the stage or the bar, then goes through
 * Check. Check answers -1 after Cancel and otherwise refreshes the elapsed text. Notify emits
 * stateChanged only for the first change since the last Snapshot.
 */
#include "ui/scanning/DIRBuildCallback.h"

#include <algorithm>
#include <climits>

#include "app/StringTable.h"
#include "app/TextIds.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/TimeText.h"

namespace {

constexpr uint64_t kFirstStageRange = 100;

}  // namespace

// An empty clock falls back to SteadyMs.
CDIRBuildCallback::CDIRBuildCallback(Clock clock) : clock_(clock ? std::move(clock) : SteadyMs) {
  // The panel opens on its first stage.
  stage_ = UiText(qm::text::kBuildingDirectoryTree107);
  barRange_ = kFirstStageRange;
  stageStart_ = lastText_ = clock_();
  elapsed_ = HmsText(0);
}

void CDIRBuildCallback::Notify() {
  // Further changes before the panel's next Snapshot send no new signal.
  if (!notifyPending_.exchange(true)) emit stateChanged();
}

void CDIRBuildCallback::Touch() {
  if (!used_.exchange(true)) emit used();
}

int CDIRBuildCallback::BeginStage(const std::wstring& caption, uint64_t total) {
  Touch();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stageStart_ = lastText_ = clock_();
    stage_ = QString::fromStdWString(caption);
    barRange_ = total;
    barPosition_ = 0;
    elapsed_ = HmsText(0);
  }
  Notify();
  return Check();
}

int CDIRBuildCallback::Advance(uint64_t n) {
  Touch();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Clamped to the stage's range: with range 100 and position 95, Advance(10) gives 100.
    barPosition_ = std::min(barRange_, barPosition_ + n);
  }
  Notify();
  return Check();
}

int CDIRBuildCallback::SetProgress(uint64_t n) {
  Touch();
  {
    std::lock_guard<std::mutex> hold(lock_);
    barPosition_ = std::min(barRange_, n);
  }
  Notify();
  return Check();
}

int CDIRBuildCallback::EndStage() {
  Touch();
  {
    std::lock_guard<std::mutex> hold(lock_);
    barPosition_ = barRange_;
  }
  Notify();
  return Check();
}

int CDIRBuildCallback::Poll() {
  Touch();
  return Check();
}

int CDIRBuildCallback::Check() {
  // Once cancelled, every builder call returns -1 without refreshing any text.
  if (cancelled_.load()) return -1;
  bool changed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    changed = RefreshLocked(clock_());
  }
  if (changed) Notify();
  return 0;
}

void CDIRBuildCallback::RefreshElapsed() {
  bool changed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    changed = RefreshLocked(clock_());
  }
  if (changed) Notify();
}

bool CDIRBuildCallback::RefreshLocked(int64_t now) {
  // The text changes only after more than 500 ms have passed, so exactly 500 ms is skipped.
  if (now - lastText_ <= kTextRefreshMs) return false;
  lastText_ = now;
  elapsed_ = HmsText(now - stageStart_);
  return true;
}

std::wstring CDIRBuildCallback::LoadText(int id) { return ::LoadText(id); }

CDIRBuildCallback::State CDIRBuildCallback::Snapshot() const {
  // Cleared before the lock is taken, so a change made while the copy is read emits a new signal.
  notifyPending_.store(false);
  std::lock_guard<std::mutex> hold(lock_);
  // The bar counts in int; very large ranges are counted in coarser steps.
  uint64_t scale = 1;
  while (barRange_ / scale > static_cast<uint64_t>(INT_MAX)) scale *= 10;
  return {stage_, static_cast<int>(barRange_ / scale), static_cast<int>(barPosition_ / scale), elapsed_};
}
