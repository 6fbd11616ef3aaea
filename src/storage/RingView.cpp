/*
 * Lets scan code borrow the read-ahead ring's held blocks through a plain IStorageDev pointer.
 * Ring checks the device type before the dynamic_cast, and both functions answer empty or null for
 * any other device.
 */
#include "storage/RingView.h"

#include "storage/StorageDevCache.h"

namespace {

const StorageDevCache* Ring(IStorageDev* device) {
  if (!device || device->GetDeviceType() != DEVICE_CACHE) return nullptr;
  return dynamic_cast<const StorageDevCache*>(device);
}

}  // namespace

ByteSpan qm::RingView(IStorageDev* device, uint64_t first, uint64_t count) {
  const StorageDevCache* ring = Ring(device);
  if (!ring || count == 0) return {};
  const unsigned char* held = ring->HeldView(first, count);
  return held ? ByteSpan(held, count * kSectorSize) : ByteSpan();
}

const std::atomic<uint64_t>* qm::RingReleases(IStorageDev* device) {
  const StorageDevCache* ring = Ring(device);
  return ring ? &ring->Releases() : nullptr;
}
