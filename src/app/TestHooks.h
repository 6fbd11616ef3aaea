// Switches read from the environment that let tests drive the real processes
// without a display and side by side. None is set in normal use.
//   QM_TEST_IPC_SUFFIX  appended to the shared objects' names (ObjectNames.h)
//   QM_TEST_TRACE       a file each process appends what it did to, one line
//                       per event ("launcher <pid>", "worker <pid>",
//                       "report <pid>", "message <text>", "window ...");
//                       message boxes are recorded there instead of shown
//   QM_TEST_WORKER      the working process skips its window: "idle" logs
//                       one line and waits for a signal, "crash" faults,
//                       "log" writes lines in batches from two processes
//                       and ends
//   QM_TEST_GUI         "quit": windows close as soon as they are shown
//   QM_TEST_WAIT_MS     the watchdog's wait step in place of 5,000 ms
#pragma once

#include <string>

namespace testhooks {

bool TraceEnabled();
void Trace(const std::string& line);

bool QuitWindowsWhenShown();
int WatchdogStepMs(int normalMs);

// Runs the working process's test behaviour when one is asked for and
// returns its exit code; -1 when none is.
int RunWorkerMode();

}  // namespace testhooks
