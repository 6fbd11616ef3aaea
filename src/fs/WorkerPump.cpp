/*
 * Runs work on a new thread while the caller keeps calling the process-wide pump between short
 * waits, then joins the worker and rethrows what it threw. The two threads share done, which is
 * guarded by m and signalled through cv, and failure, which is written before done is set.
 */
#include "fs/WorkerPump.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

PumpFunction& Pump() {
  static PumpFunction pump;
  return pump;
}

}  // namespace

void SetPumpFunction(PumpFunction pump) { Pump() = std::move(pump); }

const PumpFunction& GetPumpFunction() { return Pump(); }

bool RunOnWorkerAndPump(const std::function<void()>& work) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker;
  try {
    // The lambda captures locals by reference; this holds only because the worker is joined before
    // the function returns.
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      // Setting done under the lock, after failure is stored, means the waiting thread sees
      // failure whenever it sees done.
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  const PumpFunction& pump = GetPumpFunction();
  std::unique_lock<std::mutex> lock(m);
  while (!done) {
    if (pump) {
      // The lock is released during the pump so the worker can set done meanwhile.
      lock.unlock();
      pump();
      lock.lock();
      // Waits at most 20 ms, so the pump runs again at least that often until done.
      cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
    } else {
      cv.wait(lock, [&] { return done; });
    }
  }
  lock.unlock();
  worker.join();
  // What the work threw (memory running out, say) reaches the caller.
  if (failure) std::rethrow_exception(failure);
  return true;
}
