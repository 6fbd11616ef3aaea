/*
 * Queues a copy of each report and of the map's blocks onto this object's thread, and returns -1
 * once cancelled, else 0.
 */
#include "ui/devices/ImagerCallback.h"

#include <QMetaObject>

CImagerCallback::CImagerCallback(Receiver receiver) : receiver_(std::move(receiver)) {}

int CImagerCallback::OnProgress(const qm::ImagerProgress& progress, const qm::RescueMap& map) {
  QMetaObject::invokeMethod(
      this, [this, progress, blocks = map.Blocks()] { receiver_(progress, blocks); }, Qt::QueuedConnection);
  return cancelled_.load() ? -1 : 0;
}
