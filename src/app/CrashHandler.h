// The working process's handler for fatal signals (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT): writes "vtxdump%d.dmp" into the given folder, then posts
// the crash signal so that the watchdog starts the error report, then lets
// the signal end the process.
#pragma once

#include <string>

class CFMappingLog;
class CNamedSemaphore;

// `log` and `crashSignal` may be null; both must live until the process
// ends. Returns false when the handler could not be installed.
bool InstallCrashHandler(const std::string& dumpFolder, const std::string& title, const CFMappingLog* log,
                         CNamedSemaphore* crashSignal);
