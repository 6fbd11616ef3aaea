// The memory-card edition's application object. One executable runs as
// three processes, told apart by the first argument: none, the launcher
// (checks, single instance, watchdog); "-run", the working process (the
// window and all the work); "-report", the error report after a crash.
#pragma once

#include "app/DataRecUIApp.h"
#include "platform/InstanceLock.h"
#include "platform/NamedSemaphore.h"

class CCardRecoveryApp : public CDataRecUIApp {
public:
  using CDataRecUIApp::CDataRecUIApp;

  bool InitInstance(int argc, char** argv) override;
  const CDRConfig& GetConfig() const override;

private:
  void RunLauncher();
  bool StartWorkingProcess();
  void RunReportProcess();

  // Both are held until the process ends.
  CInstanceLock instanceLock_;
  CNamedSemaphore crashSignal_;
};
