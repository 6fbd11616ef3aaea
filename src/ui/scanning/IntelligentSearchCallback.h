// The scan's progress as the scan panel sees it. The scan calls it on its
// worker thread; it keeps the bar's scale, drops updates that come sooner
// than 301 ms after the last one shown, works out the time left, and sends
// what is to be shown to the panel through queued signals.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "fs/SearchBudget.h"
#include "fs/ScanStatistics.h"
#include "scan/IIntelligentSearchCallback.h"

class CIntelligentSearchCallback : public QObject, public IIntelligentSearchCallback {
  Q_OBJECT

public:
  static constexpr int64_t kUpdateGapMs = 301;
  // Milliseconds of a steady clock; tests hand in their own.
  using Clock = std::function<int64_t()>;

  explicit CIntelligentSearchCallback(Clock clock = {});

  void SetPosition(uint64_t position) override;
  void SetRange(uint64_t low, uint64_t high) override;
  int IsCancelled() override { return cancelled_.load(); }
  // The user-interface thread pumps its own events while the scan runs.
  void PumpMessages() override {}
  void GetStatistics(ScanStatistics* out) override;
  void SetStatistics(const ScanStatistics* in) override;

  // The user asked to stop: the scan ends before its next block.
  void Cancel() {
    cancelled_.store(1);
    qm::GetSearchBudget().RequestStop();
  }
  uint64_t Scale() const { return scale_; }

signals:
  void rangeChanged(int barMaximum);
  void progressChanged(int barPosition, const QString& estimate);

private:
  Clock clock_;
  std::atomic<int> cancelled_{0};
  std::mutex statisticsLock_;
  ScanStatistics statistics_;
  // Written by the scan's calls, which come from one thread at a time.
  uint64_t scale_ = 1;
  uint64_t scaledRange_ = 0;
  int64_t startTick_ = 0;
  bool clockStarted_ = false;
  int64_t lastUpdate_ = 0;
  bool estimateShown_ = false;
};
