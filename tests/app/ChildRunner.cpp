/*
 * Test helpers: runs a body in a forked child, makes suffixes from the process id and a counter,
 * and reads a whole file.
 */
#include "ChildRunner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace qmtest {

int RunInChild(const std::function<void()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  if (pid < 0) return -1;
  int status = 0;
  // Calls waitpid again until it succeeds, for example after a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A normal exit returns its code; a child killed by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string UniqueIpcSuffix() {
  static std::atomic<int> counter{0};
  // The atomic counter gives each call in this process a distinct suffix.
  return "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qmtest
