// A child process running this same executable with one argument.
#pragma once

#include <sys/types.h>

class CChildProcess {
public:
  enum State { kRunning, kExited, kSignaled, kFailed };

  CChildProcess() = default;
  CChildProcess(CChildProcess&& other) noexcept;
  CChildProcess& operator=(CChildProcess&&) = delete;
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;
  ~CChildProcess() = default;

  // Starts /proc/self/exe with `argument`, environment and folder inherited.
  bool StartSelf(const char* argument);

  // Does not block. Once the child has ended, keeps answering with how it
  // ended: the exit code (kExited) or the signal (kSignaled) in *detail.
  State Poll(int* detail = nullptr);

  pid_t Pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  State state_ = kFailed;
  int detail_ = 0;
};
