#include "app/Watchdog.h"

#include <gtest/gtest.h>

namespace {

struct Step {
  WatchdogWait wait;
  int waitNumber;
  bool pendingBefore;
  WatchdogAction action;
  bool pendingAfter;
};

class WatchdogActionTest : public ::testing::TestWithParam<Step> {};

TEST_P(WatchdogActionTest, DecidesAfterEachWait) {
  const Step& s = GetParam();
  bool pending = s.pendingBefore;
  EXPECT_EQ(NextWatchdogAction(s.wait, s.waitNumber, pending), s.action);
  EXPECT_EQ(pending, s.pendingAfter);
}

using W = WatchdogWait;
using A = WatchdogAction;
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchdogActionTest,
    ::testing::Values(
        Step{W::kTimeout, 1, false, A::kWaitAgain, false},
        Step{W::kTimeout, 7, true, A::kWaitAgain, true},
        Step{W::kCrashSignal, 3, false, A::kReport, false},
        Step{W::kCrashSignal, 1, false, A::kReport, false},
        // After a restart, a crash signal in the first wait is the replaced
        // process's: ignored once.
        Step{W::kCrashSignal, 1, true, A::kWaitAgain, false},
        Step{W::kCrashSignal, 2, true, A::kReport, true},
        Step{W::kRestartSignal, 4, false, A::kRestart, true},
        Step{W::kWorkerEnded, 2, false, A::kEnd, false},
        // Death by a signal is a crash even right after a restart.
        Step{W::kWorkerKilled, 1, true, A::kReport, true},
        Step{W::kWorkerKilled, 5, false, A::kReport, false},
        Step{W::kFailed, 1, false, A::kEnd, false},
        // The launcher asked to end ends, whatever was pending.
        Step{W::kEndRequested, 1, true, A::kEnd, true}));

}  // namespace
