#include "app/TestHooks.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/Log.h"

namespace testhooks {

namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Lines from two processes, in batches with pauses between them, so that
// the watchdog drains the buffer several times while both are writing.
int WriteLogBatches() {
  pid_t child = ::fork();
  const char* who = child == 0 ? "second" : "first";
  const wchar_t* wideWho = child == 0 ? L"second" : L"first";
  for (int batch = 0; batch < 4; ++batch) {
    for (int line = 0; line < 100; ++line) {
      LogInfoA("%s process batch %d line %d ..........................................", who, batch, line);
      LogW(LOG_WARNING, L"%ls process batch %d line %d wide \u00e9\u20ac\U0001D11E", wideWho, batch, line);
      LogW(LOG_DEBUG, L"%ls process batch %d line %d below the threshold", wideWho, batch, line);
    }
    ::usleep(150 * 1000);
  }
  if (child == 0) ::_exit(0);
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return 0;
}

}  // namespace

bool TraceEnabled() { return Env("QM_TEST_TRACE") != nullptr; }

void Trace(const std::string& line) {
  const char* path = Env("QM_TEST_TRACE");
  if (!path) return;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::string text = line + "\n";
  // One append per line, so lines of several processes stay whole.
  ssize_t n = ::write(fd, text.data(), text.size());
  (void)n;
  ::close(fd);
}

bool QuitWindowsWhenShown() {
  const char* v = Env("QM_TEST_GUI");
  return v && std::strcmp(v, "quit") == 0;
}

int WatchdogStepMs(int normalMs) {
  const char* v = Env("QM_TEST_WAIT_MS");
  if (!v) return normalMs;
  int ms = std::atoi(v);
  return ms > 0 ? ms : normalMs;
}

int RunWorkerMode() {
  const char* mode = Env("QM_TEST_WORKER");
  if (!mode) return -1;
  if (std::strcmp(mode, "idle") == 0) {
    // One line, so that a crash leaves a log as well as a dump.
    LogInfoA("Test working process waiting.");
    for (;;) ::pause();
  }
  if (std::strcmp(mode, "crash") == 0) {
    // A real fault at a known address (not null, which the undefined
    // behaviour checks would catch first).
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
    return 1;
  }
  if (std::strcmp(mode, "log") == 0) return WriteLogBatches();
  return -1;
}

}  // namespace testhooks
