#include "scan/IntelligentSearchController.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>

#include "app/Log.h"
#include "fs/IFileSystemSearchController.h"
#include "fs/WorkerPump.h"
#include "scan/IIntelligentSearchCallback.h"
#include "storage/StorageDevCache.h"

int CIntelligentSearchController::Run(IIntelligentSearchCallback* callback) {
  auto start = std::chrono::steady_clock::now();
  callback_ = callback;
  if (!RunOnWorkerAndPump([this] { Worker(); })) return 0;
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  LogA(LOG_INFO, "scan time: %f second", elapsed.count());
  return 1;
}

void CIntelligentSearchController::Worker() {
  try {
    Sweep();
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
  }
  if (outOfMemory_) LogA(LOG_ERROR, "scan: out of memory");
  done_.store(1);
}

void CIntelligentSearchController::Sweep() {
  StorageDevCache cache(device_);
  if (!cache.IsReady()) {
    outOfMemory_ = true;
    return;
  }
  // A stuck read must not keep a cancelled scan waiting.
  if (callback_) cache.SetCancelCheck([cb = callback_] { return cb->IsCancelled() != 0; });
  for (auto* e : engines_) e->SetDevice(&cache);
  for (auto* e : engines_) e->SetBlockSectors(static_cast<int>(kSliceSectors));
  for (auto* e : engines_) e->BeginSearch();

  const uint64_t total = cache.GetSectorCount();
  const uint64_t blocks = (total + kBlockSectors - 1) / kBlockSectors;
  if (callback_) callback_->SetRange(0, blocks);
  for (uint64_t i = 0; i < blocks && !outOfMemory_; ++i) {
    if (callback_ && callback_->IsCancelled()) break;
    if (!cache.WaitForBlock()) break;
    for (ScanCounter c : kPerBlockCounters) statistics_.counters[c] = 0;
    const uint64_t first = i * kBlockSectors;
    const uint64_t count = std::min(kBlockSectors, total - first);
    // Every engine looks at one slice before the next is begun: the slice
    // stays in the processor's cache from the first engine to the last,
    // where a whole block would be evicted by the time the next engine
    // came to it.
    size_t running = engines_.size();  // the engines still on this block
    for (uint64_t at = first; at < first + count && running > 0 && !outOfMemory_; at += kSliceSectors) {
      const uint64_t n = std::min(kSliceSectors, first + count - at);
      size_t k = 0;
      for (auto it = engines_.begin(); k < running; ++it, ++k) {
        // An engine that throws loses the rest of this block, and so do the
        // engines after it; the scan goes on with the next block. Memory
        // running out ends the sweep.
        try {
          (*it)->SearchBlock(at, n, &statistics_);
        } catch (const std::bad_alloc&) {
          outOfMemory_ = true;
          break;
        } catch (...) {
          running = k;
          break;
        }
      }
    }
    if (callback_) {
      callback_->SetStatistics(&statistics_);
      callback_->SetPosition(i);
      callback_->PumpMessages();
    }
    cache.ReleaseBlock();
  }
  for (auto* e : engines_) e->EndSearch();
  unreadable_ = cache.UnreadableSectors();
  stoppedAt_ = cache.GoneAtSector();
}
