// A tree build's progress as the tree panel sees it. The builders call it
// on their worker threads (and the scan road on the user-interface thread);
// it keeps the stage, the bar and the elapsed-time text under a lock and
// tells the panel through queued signals that they changed. Texts are
// refreshed at most every 500 ms.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "fs/SearchBudget.h"
#include "fs/IDIRBuildCallback.h"

class CDIRBuildCallback : public QObject, public IDIRBuildCallback {
  Q_OBJECT

public:
  static constexpr int64_t kTextRefreshMs = 500;
  using Clock = std::function<int64_t()>;

  // What the panel shows.
  struct State {
    QString stage;
    int barMaximum = 0;
    int barPosition = 0;
    QString elapsed;
  };

  explicit CDIRBuildCallback(Clock clock = {});

  int BeginStage(const std::wstring& caption, uint64_t total) override;
  int Advance(uint64_t n) override;
  int SetProgress(uint64_t n) override;
  int EndStage() override;
  int Poll() override;
  std::wstring LoadText(int id) override;

  // The user asked to stop: every later call answers -1.
  void Cancel() {
    cancelled_.store(true);
    qm::GetSearchBudget().RequestStop();
  }
  bool Cancelled() const { return cancelled_.load(); }
  State Snapshot() const;
  // The panel's timer: the same refresh as a poll.
  void RefreshElapsed();

signals:
  // Sent once, on the first call from a builder.
  void used();
  // Sent when something changed since the last Snapshot.
  void stateChanged();

private:
  int Check();
  void Touch();
  void Notify();
  // Needs lock_ held.
  bool RefreshLocked(int64_t now);

  Clock clock_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> used_{false};
  mutable std::atomic<bool> notifyPending_{false};
  mutable std::mutex lock_;
  QString stage_;
  uint64_t barRange_ = 0;
  uint64_t barPosition_ = 0;
  int64_t stageStart_ = 0;
  int64_t lastText_ = 0;
  QString elapsed_;
};
