#include "cli/Interrupt.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "cli/CliOptions.h"
#include "fs/SearchBudget.h"

namespace {

// Left of the second a stop may take, for the process to end.
constexpr long kGraceNanoseconds = 850'000'000;

std::atomic<bool> g_interrupted{false};
sem_t g_signalled;

void OnInterrupt(int) {
  if (g_interrupted.exchange(true)) _exit(EXIT_CANCELLED);
  qm::GetSearchBudget().RequestStop();
  sem_post(&g_signalled);
}

// Waits for the first signal; a step that does not stop in time is not
// waited for: what it wrote is closed by the kernel, files it had not
// finished stay under their temporary names.
void Watch() {
  while (sem_wait(&g_signalled) != 0 && errno == EINTR) {
  }
  timespec grace{0, kGraceNanoseconds};
  while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
  }
  std::fflush(stdout);
  _exit(EXIT_CANCELLED);
}

}  // namespace

void InstallInterruptHandler() {
  sem_init(&g_signalled, 0, 0);
  std::thread(Watch).detach();
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return g_interrupted.load(); }
