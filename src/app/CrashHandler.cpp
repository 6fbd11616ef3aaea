#include "app/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "app/CrashDump.h"
#include "app/FMappingLog.h"
#include "platform/NamedSemaphore.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler needs is prepared at installation, since it may not
// allocate.
char g_folder[PATH_MAX];
char g_title[256];
const CFMappingLog* g_log = nullptr;
CNamedSemaphore* g_crashSignal = nullptr;
std::atomic<int> g_dumpCount{0};

// Fills `out` with <folder>/vtxdump<n>.dmp; false when it does not fit.
bool DumpPath(int n, char* out, size_t size) {
  char digits[12];
  size_t d = sizeof(digits);
  unsigned v = static_cast<unsigned>(n);
  do {
    digits[--d] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  size_t folderLen = std::strlen(g_folder);
  size_t need = folderLen + std::strlen("/vtxdump") + (sizeof(digits) - d) + std::strlen(".dmp") + 1;
  if (need > size) return false;
  char* p = out;
  std::memcpy(p, g_folder, folderLen);
  p += folderLen;
  std::memcpy(p, "/vtxdump", 8);
  p += 8;
  std::memcpy(p, digits + d, sizeof(digits) - d);
  p += sizeof(digits) - d;
  std::memcpy(p, ".dmp", 5);
  return true;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  char path[PATH_MAX];
  // The dump is complete before the watchdog hears of the crash, so that the
  // error report finds it.
  if (DumpPath(g_dumpCount.fetch_add(1), path, sizeof(path))) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      CrashDumpInfo dump;
      dump.title = g_title;
      dump.signal = sig;
      dump.info = info;
      if (g_log) {
        dump.logBuffer = g_log->View();
        dump.logCapacity = g_log->Capacity();
      }
      WriteCrashDump(fd, dump);
      ::close(fd);
    }
  }
  if (g_crashSignal) g_crashSignal->Post();
  errno = savedErrno;
  // The handler was reset to the default on entry: a fault happens again on
  // return, and a sent signal is delivered again once the handler returns.
  ::raise(sig);
}

}  // namespace

bool InstallCrashHandler(const std::string& dumpFolder, const std::string& title, const CFMappingLog* log,
                         CNamedSemaphore* crashSignal) {
  if (dumpFolder.size() >= sizeof(g_folder)) return false;
  std::memcpy(g_folder, dumpFolder.c_str(), dumpFolder.size() + 1);
  size_t titleLen = title.size() < sizeof(g_title) - 1 ? title.size() : sizeof(g_title) - 1;
  std::memcpy(g_title, title.data(), titleLen);
  g_title[titleLen] = '\0';
  g_log = log;
  g_crashSignal = crashSignal;

  // The first backtrace() loads the unwinder, which allocates: do it now.
  void* frame[1];
  ::backtrace(frame, 1);

  // A stack of its own, so that a stack overflow of the main thread still
  // gets its dump.
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof(altStack);
  ::sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  bool ok = true;
  for (int sig : kFatalSignals) ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
  return ok;
}
