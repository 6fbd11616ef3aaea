#include "platform/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/Folders.h"

extern char** environ;

CChildProcess::CChildProcess(CChildProcess&& other) noexcept
    : pid_(other.pid_), state_(other.state_), detail_(other.detail_) {
  other.pid_ = -1;
  other.state_ = kFailed;
}

bool CChildProcess::StartSelf(const char* argument) {
  // argv[0] is the real path, so the child reports a readable name; the
  // image itself comes from /proc/self/exe, which stays valid even when the
  // file has been replaced since this process started.
  std::string self = ExecutablePath();
  char* argv[] = {self.data(), const_cast<char*>(argument), nullptr};
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    errno = rc;
    return false;
  }
  pid_ = pid;
  state_ = kRunning;
  return true;
}

CChildProcess::State CChildProcess::Poll(int* detail) {
  if (state_ == kRunning) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      state_ = kFailed;
    } else if (r == pid_ && WIFEXITED(status)) {
      state_ = kExited;
      detail_ = WEXITSTATUS(status);
    } else if (r == pid_ && WIFSIGNALED(status)) {
      state_ = kSignaled;
      detail_ = WTERMSIG(status);
    }
  }
  if (detail) *detail = detail_;
  return state_;
}
