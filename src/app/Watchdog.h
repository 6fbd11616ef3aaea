// The launcher's watchdog: runs the working process ("-run"), empties the
// shared log into "vtxlog.log" after every wait, starts a fresh working
// process when asked to restart, and starts the error report ("-report")
// after a crash.
#pragma once

// What one wait of the watchdog ended with.
enum class WatchdogWait {
  kTimeout,
  kFailed,         // the wait itself failed
  kCrashSignal,    // the working process's crash handler signalled
  kRestartSignal,  // a fresh working process was asked for
  kWorkerEnded,    // it exited, or was asked to end (SIGTERM, SIGINT, SIGHUP)
  kWorkerKilled,   // it died of any other signal: a crash without a handler
  kEndRequested,   // the launcher itself was asked to end (SIGTERM, SIGINT, SIGHUP)
};

enum class WatchdogAction { kWaitAgain, kEnd, kRestart, kReport };

// The decision after wait number `waitNumber` (from 1) of the current
// working process. `restartPending` is kept across working processes: a
// crash signal in the first wait after a restart comes from the process
// being replaced and is ignored once.
WatchdogAction NextWatchdogAction(WatchdogWait wait, int waitNumber, bool& restartPending);

// The wait step in milliseconds.
inline constexpr int kWatchdogStepMs = 5000;

// False when the working process could not be started.
bool RunWatchdog();
