// How the scan's engines look at sectors the read-ahead ring already holds
// instead of reading them again: during the sweep the device they are given
// is the ring, and the block being scanned (with those read ahead of it)
// lies in its memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "storage/ByteSpan.h"

class IStorageDev;

namespace qm {

// The bytes of sectors first..first + count where one of the blocks the
// scan's consumer holds in the ring has them all, looked at where they lie;
// an empty span for any other device or range (read them instead). The
// view lasts until the consumer releases a block (RingReleases).
ByteSpan RingView(IStorageDev* device, uint64_t first, uint64_t count);

// The count of blocks the consumer has released when device is the ring,
// else null: a view taken earlier still holds while it stays the same. It
// lives as long as the ring.
const std::atomic<uint64_t>* RingReleases(IStorageDev* device);

}  // namespace qm
