// A recovery stopped by SIGINT or SIGTERM at any stage ends within a second
// with status 130. The card is read through a slow view (every read a few
// milliseconds late), so that each stage lasts long enough to be hit: the
// sweep, the folders, the content checks of its fragmented photos, saving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "BadView.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stopped {
  bool stageShown = false;
  int status = -1;      // exit status, -1 when killed or not ended
  double seconds = -1;  // from the signal to the end
};

// Runs a recovery on a terminal of its own, so that it shows its progress
// line, and sends the signal once the line shows the stage's text.
Stopped RecoverAndSignal(const std::string& image, const std::string& target, const std::string& stage, int signal) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(QM_RECOVER_BIN, QM_RECOVER_BIN, "recover", image.c_str(), "--to", target.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Stopped out;
  std::string terminal;
  Clock::time_point sent;
  const Clock::time_point start = Clock::now();
  char buffer[4096];
  for (;;) {
    // Stops waiting 5 s after the signal, or after a minute without one.
    const double waited = std::chrono::duration<double>(Clock::now() - (out.stageShown ? sent : start)).count();
    if (waited > (out.stageShown ? 5 : 60)) break;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    terminal.append(buffer, static_cast<size_t>(n));
    if (!out.stageShown && terminal.find(stage) != std::string::npos) {
      kill(pid, signal);
      sent = Clock::now();
      out.stageShown = true;
    }
  }
  // The terminal closes as the process ends: waits for its status.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (out.stageShown && WIFEXITED(status)) {
    out.status = WEXITSTATUS(status);
    out.seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  }
  close(master);
  return out;
}

}  // namespace

TEST(InterruptRun, SigintAndSigtermEndEveryStageWithin1Second) {
  QM_FIXTURE(image, "card_formatted_fragmented");
  QM_BAD_VIEW(view, image, "999999999:1", 4);
  const char* const stages[] = {"Scanning:", "Building files to directory", "Checking ", "Saving:"};
  for (int signal : {SIGINT, SIGTERM}) {
    for (const char* stage : stages) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at " + stage);
      qmtest::TempDir target;
      const Stopped stopped = RecoverAndSignal(view.path(), target.str() + "/out", stage, signal);
      ASSERT_TRUE(stopped.stageShown) << "the stage was never shown";
      EXPECT_EQ(stopped.status, 130);
      EXPECT_LT(stopped.seconds, 1.0);
    }
  }
}
