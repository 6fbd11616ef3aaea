/*
 * Runs each read of the inner device on one helper thread, started at the first read, while the
 * caller waits on a condition variable and can stop waiting. ReadSectors hands the request over
 * through the shared State and polls every 50 ms for done, abandonment or its cancel check. Serve
 * takes the request, reads without holding m, and posts ok and done. The destructor joins an idle
 * helper but detaches a busy one, which keeps State alive through its own reference.
 */
#include "storage/InterruptibleDev.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "app/Log.h"

// Everything the helper thread touches: it holds its own reference, so a
// read that outlives the device object still has somewhere to go.
struct CInterruptibleDev::State {
  IStorageDev* inner = nullptr;
  std::shared_ptr<std::mutex> lock;
  std::mutex m;
  std::condition_variable cv;
  bool abandoned = false;
  bool quit = false;
  bool started = false;
  bool pending = false;
  bool busy = false;
  bool done = false;
  bool ok = false;
  uint64_t first = 0;
  uint64_t count = 0;
  std::vector<uint8_t> buffer;
  std::thread helper;

  void Serve() {
    std::unique_lock<std::mutex> held(m);
    for (;;) {
      // Wakes for a request or for quit; with quit set and nothing pending, the thread ends.
      cv.wait(held, [&] { return quit || pending; });
      if (!pending) return;
      pending = false;
      busy = true;
      const uint64_t f = first;
      const uint64_t n = count;
      // m is released during the read, so a waiting caller can time out, abandon or cancel
      // meanwhile.
      held.unlock();
      bool result;
      if (lock) {
        std::lock_guard<std::mutex> device(*lock);
        result = inner->ReadSectors(buffer.data(), f, n);
      } else {
        result = inner->ReadSectors(buffer.data(), f, n);
      }
      held.lock();
      busy = false;
      done = true;
      ok = result;
      cv.notify_all();
    }
  }
};

CInterruptibleDev::CInterruptibleDev(IStorageDev* inner, std::shared_ptr<std::mutex> lock)
    : state_(std::make_shared<State>()), sectors_(inner->GetSectorCount()), type_(inner->GetDeviceType()) {
  state_->inner = inner;
  state_->lock = std::move(lock);
}

CInterruptibleDev::~CInterruptibleDev() {
  bool busy;
  {
    std::lock_guard<std::mutex> held(state_->m);
    state_->abandoned = true;
    state_->quit = true;
    // Clearing pending keeps the helper from starting a read that was queued but not yet taken up.
    state_->pending = false;
    busy = state_->busy;
  }
  state_->cv.notify_all();
  if (!state_->helper.joinable()) return;
  if (busy) {
    // The read may never return; its thread keeps the state alive.
    LogA(LOG_WARNING, "a device read did not return; its thread is left behind");
    state_->helper.detach();
  } else {
    state_->helper.join();
  }
}

void CInterruptibleDev::Abandon() {
  {
    std::lock_guard<std::mutex> held(state_->m);
    state_->abandoned = true;
  }
  state_->cv.notify_all();
}

bool CInterruptibleDev::IsAbandoned() const {
  std::lock_guard<std::mutex> held(state_->m);
  return state_->abandoned;
}

bool CInterruptibleDev::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  if (firstSector >= sectors_) return false;
  // The count is cut at the end of the device: with 100 sectors, first 95 and count 10 read 5, and
  // the buffer is sized for those 5 * 512 bytes.
  if (count > sectors_ - firstSector) count = sectors_ - firstSector;
  // callLock_ lets only one caller in at a time, because State holds a single request and a single
  // buffer.
  std::lock_guard<std::mutex> call(callLock_);
  State& s = *state_;
  std::unique_lock<std::mutex> held(s.m);
  if (s.abandoned) return false;
  try {
    s.buffer.resize(count * kSectorSize);
    if (!s.started) {
      // The thread captures its own shared reference to State, so State stays alive after this
      // object is gone if the thread is detached.
      std::shared_ptr<State> keep = state_;
      s.helper = std::thread([keep] { keep->Serve(); });
      s.started = true;
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::system_error& e) {
    LogA(LOG_ERROR, "pthread_create GetLastError %d", e.code().value());
    return false;
  }
  s.first = firstSector;
  s.count = count;
  s.done = false;
  s.pending = true;
  s.cv.notify_all();
  while (!s.done && !s.abandoned) {
    s.cv.wait_for(held, std::chrono::milliseconds(50));
    if (s.done || s.abandoned || !cancelCheck_) continue;
    // m is released while the cancel check runs, so the helper can post its result in the
    // meantime.
    held.unlock();
    const bool cancel = cancelCheck_();
    held.lock();
    if (cancel) s.abandoned = true;
  }
  if (!s.done) {
    s.pending = false;  // not yet taken up by the helper: never start it
    return false;
  }
  if (s.ok && count > 0) std::memcpy(buffer, s.buffer.data(), count * kSectorSize);
  return s.ok;
}
