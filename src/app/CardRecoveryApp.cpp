/*
 * Starts one of three roles from the command line. With no argument it runs the launcher, which
 * needs root, allows one running launcher and otherwise runs the watchdog. "-run" starts the
 * working process, which takes its own lock, logs to the shared buffer, installs the crash handler
 * and makes the main window. "-report" runs the error report. InitInstance returns true only when
 * the working process has its window and should go on; every other path sets exitCode_ and returns
 * false.
 */
#include "app/CardRecoveryApp.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "app/CrashHandler.h"
#include "app/DRConfig.h"
#include "app/FMappingLog.h"
#include "app/Log.h"
#include "app/ObjectNames.h"
#include "app/TestHooks.h"
#include "app/TextIds.h"
#include "app/Watchdog.h"
#include "app/WideText.h"
#include "platform/Folders.h"
#include "platform/LocalRequest.h"

namespace {

// The same sink id is used to start logging and to fetch the sink for the crash handler, so both
// uses must agree.
constexpr int kSharedBufferSink = 1;

// Reading every disk needs the rights of root.
bool IsAdministrator() { return ::geteuid() == 0; }

std::string Pid() { return std::to_string(::getpid()); }

}  // namespace

// The global qualifier calls the free GetConfig rather than this member, which would recurse.
const CDRConfig& CCardRecoveryApp::GetConfig() const { return ::GetConfig(); }

bool CCardRecoveryApp::InitInstance(int argc, char** argv) {
  if (argc < 2) {
    RunLauncher();
    return false;
  }
  if (std::strcmp(argv[1], "-run") == 0) return StartWorkingProcess();
  if (std::strcmp(argv[1], "-report") == 0) {
    RunReportProcess();
    return false;
  }
  LogA(LOG_ERROR, "Invlidate command line param.");
  exitCode_ = 2;
  return false;
}

void CCardRecoveryApp::RunLauncher() {
  testhooks::Trace("launcher " + Pid());
  // exitCode_ stays 1 unless a raised window or the watchdog sets it, so every early return
  // reports failure.
  exitCode_ = 1;
  if (!IsAdministrator()) {
    ShowMessage(qm::text::kYouMustHaveAdministratorRights, IAppFrontEnd::kInformation);
    return;
  }
  // A lock that cannot be made at all does not stop the program.
  if (instanceLock_.Acquire(LockFilePath(kLauncherLockName)) == CInstanceLock::kTaken) {
    // The running window comes to the front; only when it does not answer
    // is the user told.
    if (SendLocalRequest(RaiseSocketPath(), "raise\n")) {
      testhooks::Trace("raised " + Pid());
      exitCode_ = 0;
      return;
    }
    ShowMessage(qm::text::kThisProgramIsAlreadyRunning, IAppFrontEnd::kInformation);
    return;
  }
  exitCode_ = RunWatchdog() ? 0 : 1;
}

bool CCardRecoveryApp::StartWorkingProcess() {
  // Everything this process logs goes to the launcher's shared buffer.
  InitLogW(L"", LOG_INFO, kSharedBufferSink);
  // kTaken means another working process holds this lock; any other result goes on.
  if (instanceLock_.Acquire(LockFilePath(kWorkerLockName)) == CInstanceLock::kTaken) {
    ShowMessage(qm::text::kThisProgramIsAlreadyRunning, IAppFrontEnd::kInformation);
    exitCode_ = 1;
    return false;
  }
  // The crash handler gets the signal only when it opened, and null otherwise.
  crashSignal_.Open(SharedObjectName(kCrashSignalName));
  InstallCrashHandler(StateFolder(), WideToUtf8(GetConfig().WindowCaption()),
                      dynamic_cast<const CFMappingLog*>(GetLogSink(kSharedBufferSink)),
                      crashSignal_.IsOpen() ? &crashSignal_ : nullptr);
  testhooks::Trace("worker " + Pid());
  // A hook result of zero or more ends the process with that code before any window is made; a
  // negative one means run normally.
  int hookExit = testhooks::RunWorkerMode();
  if (hookExit >= 0) {
    exitCode_ = hookExit;
    return false;
  }

  std::setlocale(LC_ALL, "");
  if (!frontEnd_.CreateMainWindow(GetConfig().WindowCaption())) {
    // errno is saved at once, before ShowMessage can change it.
    int err = errno;
    ShowMessage(qm::text::kMPMainWndCreateFail, IAppFrontEnd::kError);
    LogA(LOG_ERROR, "m_pMainWnd->Create GetLastError %d", err);
    exitCode_ = 1;
    return false;
  }
  // This is the path the launcher sends "raise\n" to, so a second launch brings this window
  // forward.
  frontEnd_.ListenForRaise(RaiseSocketPath());
  return true;
}

void CCardRecoveryApp::RunReportProcess() {
  testhooks::Trace("report " + Pid());
  exitCode_ = frontEnd_.RunReport();
}
