/*
 * Checks that RunOnWorkerAndPump runs its work on another thread and calls the pump function at
 * least once during a 60 ms job.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fs/WorkerPump.h"

TEST(WorkerPump, RunsWorkOnAnotherThreadWhilePumping) {
  int pumped = 0;
  SetPumpFunction([&] { ++pumped; });
  std::thread::id workerId;
  bool ok = RunOnWorkerAndPump([&] {
    workerId = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  });
  // The pump is cleared again so that later tests do not call it.
  SetPumpFunction({});
  EXPECT_TRUE(ok);
  EXPECT_NE(workerId, std::this_thread::get_id());
  EXPECT_GE(pumped, 1);
}
