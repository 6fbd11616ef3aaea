// The imager's progress as the imaging panel sees it: called on the
// imager's worker, it hands a copy of the figures and the map's blocks to
// the panel on the user-interface thread, and stops the imager once the
// user asked to.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <vector>

#include "storage/IImagerCallback.h"
#include "storage/RescueMap.h"

class CImagerCallback : public QObject, public qm::IImagerCallback {
  Q_OBJECT

public:
  using Receiver = std::function<void(const qm::ImagerProgress&, const std::vector<qm::RescueBlock>&)>;

  // receiver runs on this object's thread.
  explicit CImagerCallback(Receiver receiver);

  int OnProgress(const qm::ImagerProgress& progress, const qm::RescueMap& map) override;
  void Cancel() { cancelled_.store(true); }
  bool Cancelled() const { return cancelled_.load(); }

private:
  Receiver receiver_;
  std::atomic<bool> cancelled_{false};
};
