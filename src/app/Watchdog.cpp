#include "app/Watchdog.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "app/FMappingLog.h"
#include "app/ObjectNames.h"
#include "app/SharedLogDrain.h"
#include "app/TestHooks.h"
#include "platform/ChildProcess.h"
#include "platform/Folders.h"
#include "platform/NamedSemaphore.h"

namespace {

// How often the working process's state is looked at while waiting for a
// signal.
constexpr int kSliceMs = 50;

// How long a working process asked to end may take before it is killed.
constexpr int kEndGraceMs = 5000;

bool IsRequestToEnd(int sig) { return sig == SIGTERM || sig == SIGINT || sig == SIGHUP; }

volatile sig_atomic_t endRequested = 0;

void OnRequestToEnd(int) { endRequested = 1; }

// The launcher ends with its working process: a request to end the one is
// handed on to the other instead of leaving it running alone.
void CatchRequestsToEnd() {
  struct sigaction action {};
  action.sa_handler = OnRequestToEnd;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

// Asks the working process to end, and kills it when it does not in time.
void EndWorker(CChildProcess& worker) {
  if (worker.Pid() <= 0 || worker.Poll() != CChildProcess::kRunning) return;
  ::kill(worker.Pid(), SIGTERM);
  for (int waited = 0; waited < kEndGraceMs; waited += kSliceMs) {
    if (worker.Poll() != CChildProcess::kRunning) return;
    ::usleep(kSliceMs * 1000);
  }
  ::kill(worker.Pid(), SIGKILL);
  while (worker.Poll() == CChildProcess::kRunning) ::usleep(kSliceMs * 1000);
}

// One wait on the working process and the two signals, any of them, at most
// stepMs. The working process comes first, then the crash signal, then the
// restart signal.
WatchdogWait WaitOnce(CChildProcess& worker, CNamedSemaphore* crash, CNamedSemaphore* restart, int stepMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(stepMs);
  for (;;) {
    if (endRequested) return WatchdogWait::kEndRequested;
    int detail = 0;
    switch (worker.Poll(&detail)) {
      case CChildProcess::kExited: return WatchdogWait::kWorkerEnded;
      case CChildProcess::kSignaled:
        return IsRequestToEnd(detail) ? WatchdogWait::kWorkerEnded : WatchdogWait::kWorkerKilled;
      case CChildProcess::kFailed: return WatchdogWait::kFailed;
      case CChildProcess::kRunning: break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    int slice = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
    if (crash) {
      if (crash->WaitFor(slice)) return WatchdogWait::kCrashSignal;
      if (errno != ETIMEDOUT && errno != EINTR) return WatchdogWait::kFailed;
    } else if (slice > 0) {
      ::usleep(static_cast<useconds_t>(slice) * 1000);
    }
    if (restart && restart->TryWait()) return WatchdogWait::kRestartSignal;
    if (Clock::now() >= deadline) return WatchdogWait::kTimeout;
  }
}

}  // namespace

WatchdogAction NextWatchdogAction(WatchdogWait wait, int waitNumber, bool& restartPending) {
  switch (wait) {
    case WatchdogWait::kTimeout: return WatchdogAction::kWaitAgain;
    case WatchdogWait::kCrashSignal:
      if (restartPending && waitNumber == 1) {
        restartPending = false;
        return WatchdogAction::kWaitAgain;
      }
      return WatchdogAction::kReport;
    case WatchdogWait::kRestartSignal:
      restartPending = true;
      return WatchdogAction::kRestart;
    case WatchdogWait::kWorkerKilled: return WatchdogAction::kReport;
    case WatchdogWait::kWorkerEnded:
    case WatchdogWait::kEndRequested:
    case WatchdogWait::kFailed: return WatchdogAction::kEnd;
  }
  return WatchdogAction::kEnd;
}

bool RunWatchdog() {
  CFMappingLog log(CFMappingLog::kCreate);
  CSharedLogDrain drain(log, StatePath("vtxlog.log"));
  CNamedSemaphore crash;
  CNamedSemaphore restart;
  const bool haveCrash = crash.Create(SharedObjectName(kCrashSignalName));
  const bool haveRestart = haveCrash && restart.Create(SharedObjectName(kRestartSignalName));
  const int stepMs = testhooks::WatchdogStepMs(kWatchdogStepMs);
  CatchRequestsToEnd();

  bool restartPending = false;
  // Working processes replaced by a restart, reaped when they end.
  std::vector<CChildProcess> replaced;
  for (;;) {
    // Each working process starts with both signals clear.
    crash.Clear();
    restart.Clear();
    CChildProcess worker;
    if (!worker.StartSelf("-run")) return false;

    WatchdogAction action = WatchdogAction::kWaitAgain;
    WatchdogWait wait = WatchdogWait::kTimeout;
    for (int waitNumber = 1; action == WatchdogAction::kWaitAgain; ++waitNumber) {
      wait = WaitOnce(worker, haveCrash ? &crash : nullptr, haveRestart ? &restart : nullptr, stepMs);
      drain.Drain();
      for (CChildProcess& old : replaced) old.Poll();
      action = NextWatchdogAction(wait, waitNumber, restartPending);
    }
    worker.Poll();
    if (wait == WatchdogWait::kEndRequested) {
      EndWorker(worker);
      for (CChildProcess& old : replaced) EndWorker(old);
      drain.Drain();
      return true;
    }

    if (action == WatchdogAction::kRestart) {
      replaced.push_back(std::move(worker));
      continue;
    }
    if (action == WatchdogAction::kReport) {
      CChildProcess report;
      report.StartSelf("-report");
    }
    return true;
  }
}
